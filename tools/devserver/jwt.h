#pragma once

#include <string>

#include "devserver/clock.h"
#include "platform/error.h"

namespace devserver {

// Who a token was issued to, as the services record it in created_by and updated_by.
struct Principal {
  std::string email;
  std::string name;
  std::string type;  // "TYPE_USER" or "TYPE_SERVICE"

  bool operator==(const Principal&) const = default;
};

// The claims the server puts into an access token.
struct Claims {
  std::string issuer;
  std::string subject;
  std::string audience;
  std::string clientId;
  std::string scope;
  Principal principal;
  Time issuedAt;
  Time expiresAt;
};

// An HMAC-SHA256-signed JWT: three base64url parts without padding.
std::string SignToken(const Claims& claims, const std::string& key);

// Checks the signature and the expiry against now and returns the claims. Errors are texts fit
// for an authentication failure body.
platform::Result<Claims> VerifyToken(const std::string& token, const std::string& key, Time now);

}  // namespace devserver
