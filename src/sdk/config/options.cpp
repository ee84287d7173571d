/*
 * Turns settings into Option closures that NewYRTConfig runs one after another on the
 * configuration being built. Each closure owns copies of its arguments, so it can outlive the call
 * that made it. A later option overwrites what an earlier one set. Most only store values, leaving
 * checks across several fields to validate, while URLs are parsed on the spot and can end the
 * build.
 */
#include <fmt/format.h>

#include "platform/strings.h"
#include "sdk/config/config.h"

namespace sdk::config {

namespace {

using platform::Error;
using platform::Wrap;
namespace http = platform::http;

// fmt fills in the name and leaves "%w" for Wrap: YRT_AUTH_URL gives "failed to parse environment
// variable YRT_AUTH_URL: %w".
Error envFailure(std::string_view name, const Error& cause) {
  return Wrap(fmt::format("failed to parse environment variable {}: %w", name), cause);
}

// Applies a YRT_*_TLS variable to target when it is present.
Error tlsFromEnv(const platform::os::Environment& env, std::string_view name,
                 std::optional<http::TlsSettings>& target) {
  auto value = env.Lookup(name);
  // An absent variable keeps the current settings. That differs from "disabled", which overwrites
  // target with an empty optional.
  if (!value) return {};
  auto tls = tlsConfigForSetting(*value);
  if (!tls) return Wrap(fmt::format("failed to configure TLS based on environment variable {}: %w", name), tls.error());
  target = *tls;
  return {};
}

// Stops at the first bad variable; values applied before it stay in c, but the error ends the
// build anyway.
Error applyEnv(yrtConfig& c, const platform::os::Environment& env) {
  auto id = env.Lookup("YRT_CLIENT_ID");
  auto secret = env.Lookup("YRT_CLIENT_SECRET");
  // Taken only as a pair: one variable without the other changes nothing.
  if (id && secret) {
    c.clientCredentialsConfig.clientId = *id;
    c.clientCredentialsConfig.clientSecret = *secret;
  }
  if (auto v = env.Lookup("YRT_AUTH_URL")) {
    // WithAuth resets the auth TLS settings to the defaults when given none, so YRT_AUTH_TLS must
    // be read after this step or its value would be lost.
    if (Error err = WithAuth(*v, std::nullopt)(c)) return envFailure("YRT_AUTH_URL", err);
  }
  if (auto v = env.Lookup("YRT_OAUTH_CLIENT_ID")) c.oauth2Config.clientId = *v;
  if (auto v = env.Lookup("YRT_PORTAL_URL")) {
    if (Error err = WithPortalURL(*v)(c)) return envFailure("YRT_PORTAL_URL", err);
  }
  if (auto v = env.Lookup("YRT_API_ADDRESS")) c.apiAddress = *v;
  if (auto v = env.Lookup("YRT_API_HOST")) {
    // The older variable held a URL; only its https scheme is dropped.
    c.apiAddress = platform::HasPrefixFold(*v, "https://") ? v->substr(8) : *v;
  }
  if (Error err = tlsFromEnv(env, "YRT_API_TLS", c.apiTLSConfig)) return err;
  if (Error err = tlsFromEnv(env, "YRT_AUTH_TLS", c.authTLSConfig)) return err;
  if (auto v = env.Lookup("YRT_SCADA_ADDRESS")) c.scadaAddress = *v;
  if (Error err = tlsFromEnv(env, "YRT_SCADA_TLS", c.scadaTLSConfig)) return err;
  auto org = env.Lookup("YRT_ORGANIZATION_ID");
  auto project = env.Lookup("YRT_PROJECT_ID");
  // With only one of the two variables present, the profile from the defaults stays in place.
  if (org && project) c.profile = std::make_shared<profile::UserProfile>(profile::UserProfile{*org, *project});
  return {};
}

}  // namespace

// The variables are looked up when the option runs, not when FromEnv is called. It needs c.env,
// which fillDefaults sets before any option is applied.
Option FromEnv() {
  return [](yrtConfig& c) { return applyEnv(c, *c.env); };
}

Option WithAuth(std::string authURL, std::optional<http::TlsSettings> tls) {
  return [authURL = std::move(authURL), tls = std::move(tls)](yrtConfig& c) -> Error {
    // Parsed before anything is assigned, so a bad URL leaves the configuration untouched.
    auto parsed = http::ParseUrl(authURL);
    if (!parsed) return Wrap("failed to parse auth URL: %w", parsed.error());
    c.authURL = *parsed;
    // No settings means default TLS here, whereas WithAPI stores "none" as given.
    c.authTLSConfig = tls.value_or(http::TlsSettings{});
    // Plain concatenation: the text as given, so a trailing "/" gives a doubled one.
    c.oauth2Config.endpoint.authUrl = authURL + "/oauth2/auth";
    c.oauth2Config.endpoint.tokenUrl = authURL + "/oauth2/token";
    return {};
  };
}

Option WithAPI(std::string address, std::optional<http::TlsSettings> tls) {
  return [address = std::move(address), tls = std::move(tls)](yrtConfig& c) -> Error {
    c.apiAddress = address;
    c.apiTLSConfig = tls;
    return {};
  };
}

Option WithPortalURL(std::string portalURL) {
  return [portalURL = std::move(portalURL)](yrtConfig& c) -> Error {
    auto parsed = http::ParseUrl(portalURL);
    if (!parsed) return Wrap("failed to parse portal URL: %w", parsed.error());
    c.portalURL = *parsed;
    return {};
  };
}

// Stores both values unchecked; validate later refuses a pair with just one of them filled.
Option WithClientCredentials(std::string clientID, std::string clientSecret) {
  return [id = std::move(clientID), secret = std::move(clientSecret)](yrtConfig& c) -> Error {
    c.clientCredentialsConfig.clientId = id;
    c.clientCredentialsConfig.clientSecret = secret;
    return {};
  };
}

Option WithOAuth2ClientID(std::string clientID) {
  return [id = std::move(clientID)](yrtConfig& c) -> Error {
    c.oauth2Config.clientId = id;
    return {};
  };
}

Option WithLoggingSuppressed() {
  return [](yrtConfig& c) -> Error {
    c.suppressLogging = true;
    return {};
  };
}

// Sets a flag only; NewYRTConfig acts on it by replacing the session after all options have run.
Option WithBrowserLoginDisabled() {
  return [](yrtConfig& c) -> Error {
    c.noBrowserLogin = true;
    return {};
  };
}

}  // namespace sdk::config
