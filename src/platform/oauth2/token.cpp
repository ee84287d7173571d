/*
 * Normalizes a token's type for the Authorization header and decides whether the token can still
 * be used.
 */
#include "platform/oauth2/token.h"

#include "platform/strings.h"

namespace platform::oauth2 {

std::string Token::Type() const {
  if (tokenType.empty() || EqualFold(tokenType, "bearer")) return "Bearer";
  if (EqualFold(tokenType, "mac")) return "MAC";
  if (EqualFold(tokenType, "basic")) return "Basic";
  return tokenType;
}

bool Token::Valid(Clock::time_point now) const {
  if (accessToken.empty()) return false;
  if (expiry == Clock::time_point{}) return true;
  // With expiry 12:00:10, the token is already invalid at 12:00:00, as the comparison is strict.
  return expiry - kExpiryDelta > now;
}

}  // namespace platform::oauth2
