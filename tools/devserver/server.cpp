/*
 * Builds the local server out of its parts and controls their lifetime. Start runs once and in a
 * fixed order: certificates, store, first write of the state file, fault rules, request log and
 * last the two listeners, with each step returning its error at once. The parts live in Impl,
 * where both listeners share the options, faults, log and stop signal, and the accessors read from
 * there. Stop ends the listeners and removes the temporary folder.
 */
#include "devserver/server.h"

#include <stdlib.h>

#include <filesystem>

#include "devserver/certs.h"
#include "devserver/control.h"
#include "devserver/crypto.h"
#include "devserver/identity.h"
#include "devserver/listener.h"
#include "devserver/resource_manager.h"
#include "devserver/secrets_service.h"
#include "devserver/state.h"
#include "devserver/state_file.h"
#include "platform/os/file.h"

namespace devserver {

// Kept on the heap, so the addresses handed to State, the listeners and the route handlers stay
// valid for the life of the Server. Members are destroyed in reverse order, so the listeners go
// before the routers, log, API context and state they work with.
struct Server::Impl {
  Options options;
  CertificateSet certs;
  std::string caFile;
  std::string tempDir;  // holds the authority's PEM when no caOut was given
  std::string controlToken = RandomToken();
  std::string organizationId, projectId;
  Ports ports;

  std::unique_ptr<State> state;
  std::unique_ptr<Identity> identity;
  std::unique_ptr<ApiContext> api;
  Faults faults;
  RequestLog log;
  StopSignal stop;
  Router authRoutes, apiRoutes, controlRoutes;
  std::unique_ptr<Listener> authListener, apiListener;
  bool started = false;

  platform::Error prepareCertificates();
  platform::Result<Store> loadStore() const;
  platform::Error startListeners();
  std::string hostForUrl() const {
    return options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  }
};

platform::Error Server::Impl::prepareCertificates() {
  auto loaded = options.certFile.empty() ? GenerateCertificates() : LoadCertificates(options.certFile, options.keyFile);
  if (!loaded) return loaded.error();
  certs = std::move(*loaded);
  // Without an authority there is nothing to export; caFile stays empty and Environment then
  // leaves out SSL_CERT_FILE.
  if (certs.caPem.empty()) return {};
  if (options.caOut.empty()) {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-devserver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      return platform::NewError("cannot create a temporary folder for the authority");
    tempDir = pattern;
    caFile = tempDir + "/ca.pem";
  } else {
    caFile = options.caOut;
  }
  if (auto err = platform::os::WriteFileAtomic(caFile, certs.caPem, {0644, false})) {
    return platform::Wrap("cannot write the authority's certificate: %w", err);
  }
  return {};
}

platform::Result<Store> Server::Impl::loadStore() const {
  Time now = options.clock();
  Principal seeder{"", "qel-devserver", "TYPE_SERVICE"};
  auto parse = [&](const std::string& text, const char* what) -> platform::Result<Store> {
    auto store = ParseStore(text, now, seeder);
    if (!store) return platform::Fail(platform::Wrap(std::string("invalid ") + what + ": %w", store.error()));
    return store;
  };
  // An existing state file wins over both seeds and gets no bulk secrets, so a restart goes on
  // with the saved data.
  if (!options.stateFile.empty() && platform::os::Exists(options.stateFile)) {
    auto text = platform::os::ReadFile(options.stateFile);
    if (!text) return platform::Fail(text.error());
    return parse(*text, "state file");
  }
  // Stays in use only when no seed is given; a seed file takes precedence over inline seed text.
  platform::Result<Store> store = DefaultStore(now, seeder);
  if (!options.seedFile.empty()) {
    auto text = platform::os::ReadFile(options.seedFile);
    if (!text) return platform::Fail(text.error());
    store = parse(*text, "seed file");
  } else if (!options.seedJson.empty()) {
    store = parse(options.seedJson, "seed");
  }
  if (store) AddBulkSecrets(*store, options.bulk, now, seeder);
  return store;
}

platform::Error Server::Impl::startListeners() {
  ListenerWiring wiring{"auth", &authRoutes, &controlRoutes, &faults, &log, &stop, &options};
  authListener = std::make_unique<Listener>(wiring, &certs);
  wiring.name = "api";
  wiring.routes = &apiRoutes;
  apiListener = std::make_unique<Listener>(wiring, options.apiTls ? &certs : nullptr);
  // Both ports are bound before the identity provider is made, because its URL contains the port
  // that Bind returned. Run comes last, once every route is in place.
  auto authPort = authListener->Bind(options.host, options.authPort);
  if (!authPort) return platform::Wrap("identity provider: %w", authPort.error());
  auto apiPort = apiListener->Bind(options.host, options.apiPort);
  if (!apiPort) return platform::Wrap("API: %w", apiPort.error());
  ports = {*authPort, *apiPort};

  identity = std::make_unique<Identity>(options, "https://" + hostForUrl() + ":" + std::to_string(ports.auth));
  identity->AddRoutes(authRoutes);
  // The guard keeps a bare pointer to identity, so identity must live as long as the API routes.
  api =
      std::make_unique<ApiContext>(ApiContext{*state, [id = identity.get()](Call& c) { return id->Authenticate(c); }});
  AddSecretsRoutes(apiRoutes, *api);
  AddResourceManagerRoutes(apiRoutes, *api);
  AddControlRoutes(controlRoutes, faults, log, controlToken);
  authListener->Run();
  apiListener->Run();
  return {};
}

Server::Server(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Server::~Server() { Stop(); }

platform::Result<Ports> Server::Start() {
  Impl& m = *impl_;
  if (m.started) return platform::Fail(platform::NewError("the server was started already"));
  // Set before any work, so a Start that failed cannot be tried again on the same object.
  m.started = true;
  if (auto err = m.prepareCertificates()) return platform::Fail(err);
  auto store = m.loadStore();
  if (!store) return platform::Fail(store.error());
  // The first project also decides the organization, so the two IDs belong together. With
  // organizations but no project, projectId stays empty and Environment gives neither ID.
  if (!store->projects.empty()) {
    m.projectId = store->projects.front().id;
    m.organizationId = store->projects.front().organizationId;
  } else if (!store->organizations.empty()) {
    m.organizationId = store->organizations.front().id;
  }
  m.state = std::make_unique<State>(m.options, std::move(*store));
  // Written before any request is served, so an unwritable file fails the start, and IDs generated
  // for the seed are the same after a restart.
  if (auto err = m.state->Persist()) return platform::Fail(platform::Wrap("cannot write the state file: %w", err));
  if (!m.options.faultsFile.empty()) {
    auto text = platform::os::ReadFile(m.options.faultsFile);
    if (!text) return platform::Fail(text.error());
    auto rules = ParseFaultRules(*text);
    if (!rules) return platform::Fail(rules.error());
    for (auto& r : *rules) m.faults.Add(std::move(r));
  }
  if (!m.options.requestLogFile.empty()) {
    if (auto err = m.log.OpenFile(m.options.requestLogFile)) return platform::Fail(err);
  }
  if (auto err = m.startListeners()) {
    // The identity provider may already hold its port when binding the API fails.
    Stop();
    return platform::Fail(err);
  }
  return m.ports;
}

void Server::Stop() {
  Impl& m = *impl_;
  // The signal goes first, since stopping a listener waits for threads that may be sitting in a
  // delayed answer. Listeners are null when Start failed early, and clearing tempDir keeps a
  // second call from deleting again.
  m.stop.Raise();
  if (m.authListener) m.authListener->Stop();
  if (m.apiListener) m.apiListener->Stop();
  if (!m.tempDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m.tempDir, ignored);
    m.tempDir.clear();
  }
}

const Options& Server::options() const { return impl_->options; }
Ports Server::ports() const { return impl_->ports; }
std::string Server::AuthUrl() const {
  return "https://" + impl_->hostForUrl() + ":" + std::to_string(impl_->ports.auth);
}
std::string Server::ApiAddress() const { return impl_->hostForUrl() + ":" + std::to_string(impl_->ports.api); }
std::string Server::ApiUrl() const { return (impl_->options.apiTls ? "https://" : "http://") + ApiAddress(); }
std::string Server::CaFile() const { return impl_->caFile; }
std::string Server::CaPem() const { return impl_->certs.caPem; }
std::string Server::ControlToken() const { return impl_->controlToken; }
std::string Server::OrganizationId() const { return impl_->organizationId; }
std::string Server::ProjectId() const { return impl_->projectId; }
std::optional<ClientConfig> Server::GeneratedClient() const {
  return impl_->identity ? impl_->identity->GeneratedClient() : std::nullopt;
}
std::vector<LoggedRequest> Server::Requests() const { return impl_->log.Snapshot(); }
void Server::ClearRequests() { impl_->log.Clear(); }
Faults& Server::faults() { return impl_->faults; }

// Call only after a successful Start, which creates identity.
std::string Server::IssueAccessToken(const std::string& clientId, const Principal& principal) const {
  return impl_->identity->IssueAccessToken(clientId, principal);
}

std::vector<std::pair<std::string, std::string>> Server::Environment() const {
  std::vector<std::pair<std::string, std::string>> env{{"YRT_AUTH_URL", AuthUrl()}, {"YRT_API_ADDRESS", ApiAddress()}};
  if (!impl_->options.apiTls) env.emplace_back("YRT_API_TLS", "disabled");
  if (!impl_->caFile.empty()) env.emplace_back("SSL_CERT_FILE", impl_->caFile);
  if (!impl_->organizationId.empty() && !impl_->projectId.empty()) {
    env.emplace_back("YRT_ORGANIZATION_ID", impl_->organizationId);
    env.emplace_back("YRT_PROJECT_ID", impl_->projectId);
  }
  // Not under the YRT_CLIENT_ names: with those set qel ignores the other YRT_ settings at
  // start-up, so it would leave this server for the built-in endpoints.
  if (auto client = GeneratedClient()) {
    env.emplace_back("QEL_DEVSERVER_CLIENT_ID", client->id);
    env.emplace_back("QEL_DEVSERVER_CLIENT_SECRET", client->secret);
  }
  env.emplace_back("QEL_DEVSERVER_CONTROL_TOKEN", impl_->controlToken);
  return env;
}

std::string ShellExports(const std::vector<std::pair<std::string, std::string>>& env) {
  std::string out;
  for (const auto& [name, value] : env) {
    out += "export " + name + "='";
    for (char c : value) {
      // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
      // quote added and the text opened again: it's comes out as 'it'\''s'.
      if (c == '\'') {
        out += "'\\''";
      } else {
        out += c;
      }
    }
    out += "'\n";
  }
  return out;
}

}  // namespace devserver
