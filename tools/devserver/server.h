#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/faults.h"
#include "devserver/jwt.h"
#include "devserver/options.h"
#include "devserver/request_log.h"
#include "platform/error.h"

namespace devserver {

struct Ports {
  int auth = 0;
  int api = 0;
};

// The local platform: an HTTPS identity provider and the API (secrets service and resource
// manager, plain HTTP or TLS) on two loopback ports, over one in-memory store.
//
//   devserver::Server server(options);
//   auto ports = server.Start();   // listening when it returns
//   ... server.Requests() ...
//   server.Stop();                 // also done by the destructor
class Server {
 public:
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Loads the seed or state, makes the certificates, binds both ports and starts serving.
  platform::Result<Ports> Start();
  // Stops both listeners and waits for their threads; delayed answers are cut short. Idempotent.
  void Stop();

  const Options& options() const;
  Ports ports() const;
  // "https://HOST:PORT" of the identity provider.
  std::string AuthUrl() const;
  // "HOST:PORT" of the API, and its base URL with the scheme.
  std::string ApiAddress() const;
  std::string ApiUrl() const;
  // The PEM file of the authority that signed the server certificate (empty with --cert).
  std::string CaFile() const;
  std::string CaPem() const;
  // The token that guards the control endpoints (header "X-Devserver-Token").
  std::string ControlToken() const;
  // The first organization and project of the store at start.
  std::string OrganizationId() const;
  std::string ProjectId() const;
  // The client made when the options named none.
  std::optional<ClientConfig> GeneratedClient() const;

  // The environment that points qel at this server, in order (YRT_AUTH_URL, YRT_API_ADDRESS,
  // YRT_API_TLS when plain, SSL_CERT_FILE, the IDs, the generated client when there is one).
  std::vector<std::pair<std::string, std::string>> Environment() const;

  // Every request received so far, oldest first.
  std::vector<LoggedRequest> Requests() const;
  void ClearRequests();
  Faults& faults();

  // A valid access token for the principal, without a round trip to the token endpoint.
  std::string IssueAccessToken(const std::string& clientId, const Principal& principal) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The Environment lines as shell text: export NAME='value', one per line, values single-quoted.
std::string ShellExports(const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace devserver
