/*
 * Checks a finished set of options for rules that span several fields and translates the TLS words
 * used in environment variables. validate changes nothing and reports the first broken rule, so
 * the order of its checks decides which message a caller sees.
 */
#include <fmt/format.h>

#include "platform/strings.h"
#include "sdk/config/config.h"

namespace sdk::config {

using platform::Error;
using platform::NewError;

Error validate(const yrtConfig& c) {
  const bool hasID = !c.clientCredentialsConfig.clientId.empty();
  const bool hasSecret = !c.clientCredentialsConfig.clientSecret.empty();
  // ID "a" with an empty secret gives true != false and fails; both set or both empty pass.
  if (hasID != hasSecret) return NewError("both client ID and secret must be provided");
  // The pair check above has passed, so no ID means no secret either, and the user login needs an
  // OAuth2 client ID.
  if (!hasID && c.oauth2Config.clientId.empty()) {
    return NewError("either client credentials or oauth2 client ID must be provided");
  }
  // Dereferences the profile, so it must not be null; an empty profile is fine.
  if (c.profile->OrganizationID.empty() != c.profile->ProjectID.empty()) {
    return NewError("when setting a user profile, both organization ID and project ID must be provided");
  }
  if (c.authURL.host.empty()) return NewError("the auth URL has to be non-empty");
  if (c.authURL.scheme != "https") return NewError("the auth URL has to use https at its scheme");
  if (c.portalURL.host.empty()) return NewError("the portal URL has to be non-empty");
  if (c.apiAddress.empty()) return NewError("the API address has to be non-empty");
  if (c.scadaAddress.empty()) return NewError("the SCADA address has to be non-empty");
  return {};
}

platform::Result<std::optional<platform::http::TlsSettings>> tlsConfigForSetting(const std::string& value) {
  // A success that holds an empty optional, meaning no TLS, as opposed to the failure returned at
  // the end.
  if (value == "disabled") return std::optional<platform::http::TlsSettings>();
  if (value == "insecure") {
    platform::http::TlsSettings insecure;
    insecure.insecureSkipVerify = true;
    return std::optional(insecure);
  }
  return platform::Fail(NewError(fmt::format("invalid TLS setting value: {}", platform::Quote(value))));
}

}  // namespace sdk::config
