/*
 * Forwards the configuration queries to the carried platform configuration, and builds that
 * configuration on demand from the environment and the record's own fields. Until Canonicalize has
 * succeeded on a record without one, the queries give empty values and Token() gives an error.
 */
#include "sdk/httpclient/config.h"

#include "platform/http/transport.h"
#include "platform/strings.h"

namespace sdk::httpclient {

using platform::Error;

std::string Config::APIAddress() const { return YRTConfig ? YRTConfig->APIAddress() : std::string(); }

std::optional<platform::http::TlsSettings> Config::APITLSConfig() const {
  return YRTConfig ? YRTConfig->APITLSConfig() : std::nullopt;
}

platform::http::Url Config::PortalURL() const { return YRTConfig ? YRTConfig->PortalURL() : platform::http::Url{}; }

sdk::profile::UserProfile* Config::Profile() const { return YRTConfig ? YRTConfig->Profile() : nullptr; }

std::string Config::SCADAAddress() const { return YRTConfig ? YRTConfig->SCADAAddress() : std::string(); }

std::optional<platform::http::TlsSettings> Config::SCADATLSConfig() const {
  return YRTConfig ? YRTConfig->SCADATLSConfig() : std::nullopt;
}

platform::Result<platform::oauth2::Token> Config::Token() const {
  if (!YRTConfig) return platform::Fail(platform::NewError("no platform configuration to take a token from"));
  return YRTConfig->Token();
}

namespace {

// The TLS settings of the record's client when it sends through a pooled transport (possibly
// none), else default ones.
std::optional<platform::http::TlsSettings> clientTls(const std::shared_ptr<platform::http::Client>& client) {
  if (client) {
    // An empty result from Tls() is passed on as it is; the defaults below serve only a null
    // client or another kind of transport.
    if (auto pooled = std::dynamic_pointer_cast<platform::http::PooledTransport>(client->transport)) {
      return pooled->Tls();
    }
  }
  return platform::http::TlsSettings{};
}

}  // namespace

Error Config::Canonicalize(const sdk::config::Dependencies& deps) {
  // Makes repeated calls harmless: once a configuration is present, the other fields are no longer
  // read.
  if (YRTConfig) return {};
  // With no settings, WithAPI below selects plain HTTP, while WithAuth falls back to default TLS.
  std::optional<platform::http::TlsSettings> tls = clientTls(Client);

  // The environment goes first so that the record's fields override it: a HostPath replaces the
  // address from YRT_API_ADDRESS.
  std::vector<sdk::config::Option> options{sdk::config::FromEnv()};
  if (!HostPath.empty()) {
    constexpr std::string_view kHttps = "https://";
    if (HostPath.size() >= kHttps.size() &&
        platform::EqualFold(std::string_view(HostPath).substr(0, kHttps.size()), kHttps)) {
      HostPath.erase(0, kHttps.size());
    }
    options.push_back(sdk::config::WithAPI(HostPath, tls));
  }
  if (!AuthURL.empty()) options.push_back(sdk::config::WithAuth(AuthURL, tls));
  // With only one of the two set, the pair is skipped and credentials from the environment stay in
  // force.
  if (!ClientID.empty() && !ClientSecret.empty()) {
    options.push_back(sdk::config::WithClientCredentials(ClientID, ClientSecret));
  }

  auto built = sdk::config::NewYRTConfig(std::move(options), deps);
  if (!built) return platform::Wrap("failed to construct YRT config: %w", built.error());
  // Reached only on success, so after a failure the record still has no configuration and the call
  // can be repeated.
  YRTConfig = std::move(*built);
  return {};
}

}  // namespace sdk::httpclient
