/*
 * Builds the platform configuration in a fixed order: defaults, options, log switch, session,
 * token client, validation and last the token source. The steps share one yrtConfig and later ones
 * read what earlier ones stored, so the order matters. Token() relies on the token source, which
 * is set only at the very end of a successful build.
 */
#include "sdk/config/config.h"

#include "platform/http/transport.h"
#include "platform/log/log.h"
#include "sdk/config/platform_defaults.h"

namespace sdk::config {

namespace {

using platform::Error;
using platform::Fail;
using platform::Wrap;
namespace http = platform::http;
namespace oauth2 = platform::oauth2;

// Created on first use and kept until the process exits, so fillDefaults can store its address in
// a configuration.
const platform::os::ProcessEnvironment& processEnvironment() {
  static const platform::os::ProcessEnvironment env;
  return env;
}

std::shared_ptr<auth::Session> newSession(const Dependencies& deps, bool noBrowserLogin) {
  if (deps.newSession) return deps.newSession(noBrowserLogin);
  return std::make_shared<auth::UserSession>(noBrowserLogin);
}

// Runs before the options, so each value set here can be overridden, and options may rely on env
// and profile being non-null.
Error fillDefaults(yrtConfig& c, const Dependencies& deps) {
  auto authURL = http::ParseUrl(defaults::kAuthURL);
  if (!authURL) return Wrap("failed to parse auth URL: %w", authURL.error());
  auto portalURL = http::ParseUrl(defaults::kPortalURL);
  if (!portalURL) return Wrap("failed to parse portal URL: %w", portalURL.error());
  const std::string auth = defaults::kAuthURL;

  c.clientCredentialsConfig.endpointParams = {{"audience", {defaults::kAPIAudience}}};
  c.oauth2Config.clientId = defaults::kOAuthClientID;
  c.oauth2Config.endpoint.authUrl = auth + "/oauth2/auth";
  c.oauth2Config.endpoint.tokenUrl = auth + "/oauth2/token";
  c.oauth2Config.redirectUrl = "http://localhost:8443/oidc/callback";
  c.oauth2Config.scopes = {"openid", "offline_access"};
  c.authURL = *authURL;
  c.authTLSConfig = http::TlsSettings{};
  c.portalURL = *portalURL;
  c.apiAddress = std::string(defaults::kAPIHost) + ":443";
  // A present TlsSettings means TLS with default settings; an empty optional would mean plain
  // HTTP.
  c.apiTLSConfig = http::TlsSettings{};
  c.scadaAddress = std::string(defaults::kSCADAHost) + ":7224";
  c.scadaTLSConfig = http::TlsSettings{};
  c.session = newSession(deps, false);
  c.profile = std::make_shared<profile::UserProfile>();
  // Kept as a plain pointer, so an environment passed in deps must stay alive while the
  // configuration uses it.
  c.env = deps.env ? deps.env : &processEnvironment();
  c.now = deps.now ? deps.now : oauth2::NowFunc(oauth2::Clock::now);
  return {};
}

std::shared_ptr<const http::Client> newTokenClient(const yrtConfig& c) {
  auto transport = http::DefaultPooledTransport(*c.env);
  // Without TLS settings of its own a token request still verifies TLS as usual; the token
  // URL's scheme alone decides whether TLS is spoken.
  transport->SetTls(c.authTLSConfig.value_or(http::TlsSettings{}));
  // As long as any API request gets: with no bound a token endpoint that accepts and never
  // answers would hold a headless login for ever.
  constexpr auto kTokenRequestTimeout = std::chrono::seconds(30);
  return std::make_shared<const http::Client>(http::Client{transport, kTokenRequestTimeout});
}

// Picks one of two token sources. Client credentials win when both are set, and the session is
// then never asked; otherwise the session has to deliver a token now, which may involve a login.
Error chooseTokenSource(yrtConfig& c) {
  const auto& cc = c.clientCredentialsConfig;
  if (!cc.clientId.empty() && !cc.clientSecret.empty()) {
    http::Url tokenURL = c.authURL;
    // Replaces the whole path of the auth URL: "/base" becomes "/oauth2/token". rawPath is emptied
    // too, so no encoded form of the old path stays behind.
    tokenURL.path = "/oauth2/token";
    tokenURL.rawPath.clear();
    c.clientCredentialsConfig.tokenUrl = tokenURL.String();
    auto grant =
        std::make_shared<oauth2::ClientCredentialsTokenSource>(c.clientCredentialsConfig, c.tokenClient, c.now);
    // Starting from an empty token leaves the first grant request to the first Token() call.
    c.tokenSource = std::make_shared<oauth2::ReuseTokenSource>(oauth2::Token{}, grant, c.now);
    return {};
  }
  const auth::SessionContext ctx{c.tokenClient, c.env, c.now, defaults::kAPIAudience};
  auto token = c.session->GetToken(ctx, c.oauth2Config);
  if (!token) return Wrap("failed to find existing session or set up new: %w", token.error());
  auto refresh =
      std::make_shared<oauth2::RefreshTokenSource>(c.oauth2Config, c.tokenClient, token->refreshToken, c.now);
  // Starts with the session's token and turns to the refresh source, which holds that token's
  // refresh token, once it is no longer usable.
  c.tokenSource = std::make_shared<oauth2::ReuseTokenSource>(*token, refresh, c.now);
  return {};
}

}  // namespace

platform::Result<oauth2::Token> yrtConfig::Token() const { return tokenSource->GetToken(); }

// Recognizes yrtConfig alone: any other implementation of the interface gives false, whatever it
// wraps.
bool UsesClientCredentials(const YRTConfig& config) {
  const auto* c = dynamic_cast<const yrtConfig*>(&config);
  return c != nullptr && !c->clientCredentialsConfig.clientId.empty() &&
         !c->clientCredentialsConfig.clientSecret.empty();
}

platform::Result<std::unique_ptr<YRTConfig>> NewYRTConfig(std::vector<Option> options, Dependencies deps) {
  auto c = std::make_unique<yrtConfig>();
  if (Error err = fillDefaults(*c, deps)) return Fail(err);
  for (const Option& option : options) {
    if (Error err = option(*c)) return Fail(Wrap("failed to apply configuration option: %w", err));
  }
  // The option only records the flag. A build that fails while applying options returns earlier
  // and leaves the log as it was.
  if (c->suppressLogging) platform::log::Discard();
  // fillDefaults made its session before the options were known, with browser login allowed, so it
  // is replaced here.
  if (c->noBrowserLogin) c->session = newSession(deps, true);
  // Has to follow the options, which may change authTLSConfig, and precede chooseTokenSource,
  // which hands this client to the token sources.
  c->tokenClient = newTokenClient(*c);
  // Checked before the session is asked: an invalid configuration must not run a browser login
  // (against a plain-HTTP or host-less identity provider) whose tokens it would then discard.
  if (Error err = validate(*c)) return Fail(Wrap("the configuration is not valid: %w", err));
  if (Error err = chooseTokenSource(*c)) return Fail(err);
  return std::unique_ptr<YRTConfig>(std::move(c));
}

}  // namespace sdk::config
