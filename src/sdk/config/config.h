#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/http/client.h"
#include "platform/http/tls.h"
#include "platform/http/url.h"
#include "platform/oauth2/client_credentials.h"
#include "platform/oauth2/config.h"
#include "platform/os/env.h"
#include "sdk/auth/session.h"
#include "sdk/config/yrt_config.h"
#include "sdk/profile/user_profile.h"

namespace sdk::config {

// The one implementation of YRTConfig. Its fields are filled by NewYRTConfig and its options;
// afterwards only the profile and the token source's token change.
class yrtConfig final : public YRTConfig {
 public:
  std::string APIAddress() const override { return apiAddress; }
  std::optional<platform::http::TlsSettings> APITLSConfig() const override { return apiTLSConfig; }
  platform::http::Url PortalURL() const override { return portalURL; }
  profile::UserProfile* Profile() const override { return profile.get(); }
  std::string SCADAAddress() const override { return scadaAddress; }
  std::optional<platform::http::TlsSettings> SCADATLSConfig() const override { return scadaTLSConfig; }
  platform::Result<platform::oauth2::Token> Token() const override;

  platform::oauth2::ClientCredentialsConfig clientCredentialsConfig;
  platform::oauth2::Config oauth2Config;
  platform::http::Url authURL;
  std::optional<platform::http::TlsSettings> authTLSConfig;
  std::shared_ptr<platform::oauth2::TokenSource> tokenSource;
  platform::http::Url portalURL;
  std::string apiAddress;
  std::optional<platform::http::TlsSettings> apiTLSConfig;
  std::string scadaAddress;
  std::optional<platform::http::TlsSettings> scadaTLSConfig;
  std::shared_ptr<auth::Session> session;
  std::shared_ptr<profile::UserProfile> profile;
  bool noBrowserLogin = false;
  bool suppressLogging = false;

  // Where the build reads the environment, the time and the session from.
  const platform::os::Environment* env = nullptr;
  platform::oauth2::NowFunc now;
  // The HTTP client of every token request of this configuration.
  std::shared_ptr<const platform::http::Client> tokenClient;
};

// Changes a configuration under construction; an error ends the build.
using Option = std::function<platform::Error(yrtConfig&)>;

// Outside things the build uses; tests replace them.
struct Dependencies {
  // The environment read by FromEnv and by the session (home directory, cache, browser);
  // null means the process environment.
  const platform::os::Environment* env = nullptr;
  // The clock; empty means the system clock.
  platform::oauth2::NowFunc now;
  // Makes the session asked for the first user token; empty means a UserSession.
  std::function<std::shared_ptr<auth::Session>(bool noBrowserLogin)> newSession;
};

// Builds the platform configuration: defaults, then the options in order ("failed to apply
// configuration option: %w"), the log switch, the token source (a reusing client-credentials
// grant when both credentials are set, else the session's token: "failed to find existing
// session or set up new: %w") and validation ("the configuration is not valid: %w"). With
// client credentials no request is made here.
platform::Result<std::unique_ptr<YRTConfig>> NewYRTConfig(std::vector<Option> options, Dependencies deps = {});

// Reads the YRT_ platform variables of the environment.
Option FromEnv();
// Parses authURL ("failed to parse auth URL: %w"); sets the auth TLS settings (default ones when
// none are given) and the OAuth2 endpoints authURL + "/oauth2/auth" and + "/oauth2/token".
Option WithAuth(std::string authURL, std::optional<platform::http::TlsSettings> tls);
// Sets the API address and its TLS settings (none: plain HTTP).
Option WithAPI(std::string address, std::optional<platform::http::TlsSettings> tls);
// Parses and sets the portal URL ("failed to parse portal URL: %w").
Option WithPortalURL(std::string portalURL);
Option WithClientCredentials(std::string clientID, std::string clientSecret);
Option WithOAuth2ClientID(std::string clientID);
// Sends the process-wide diagnostic log nowhere once the build has applied its options.
Option WithLoggingSuppressed();
// Forbids the interactive browser login: a missing login is an error instead.
Option WithBrowserLoginDisabled();

// Whether config obtains its tokens by the client-credentials grant (which makes no request
// until the first Token()) rather than from the user's login.
bool UsesClientCredentials(const YRTConfig& config);

// The first rule the configuration breaks, or no error.
platform::Error validate(const yrtConfig& config);

// TLS settings for a YRT_*_TLS value: "disabled" gives none, "insecure" gives settings that do
// not verify the server; anything else fails with "invalid TLS setting value: %q".
platform::Result<std::optional<platform::http::TlsSettings>> tlsConfigForSetting(const std::string& value);

}  // namespace sdk::config
