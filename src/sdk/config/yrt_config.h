#pragma once

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/http/tls.h"
#include "platform/http/url.h"
#include "platform/oauth2/token.h"
#include "sdk/profile/user_profile.h"

namespace sdk::config {

// The platform configuration: where the services are, how to reach them and how to obtain a
// bearer token. All operations are queries; Profile() hands out the live record.
class YRTConfig {
 public:
  virtual ~YRTConfig() = default;

  // Host and port of the platform API, joined by a colon.
  virtual std::string APIAddress() const = 0;
  // A copy of the API TLS settings, or nothing when the API is reached without TLS.
  virtual std::optional<platform::http::TlsSettings> APITLSConfig() const = 0;
  // A copy of the parsed portal URL.
  virtual platform::http::Url PortalURL() const = 0;
  // The configuration's own profile record, not a copy; may be null when there is none.
  virtual sdk::profile::UserProfile* Profile() const = 0;
  virtual std::string SCADAAddress() const = 0;
  virtual std::optional<platform::http::TlsSettings> SCADATLSConfig() const = 0;
  // A valid token, renewed when needed; safe for concurrent use.
  virtual platform::Result<platform::oauth2::Token> Token() const = 0;
};

}  // namespace sdk::config
