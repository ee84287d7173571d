#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/error.h"

namespace platform::oauth2 {

using Clock = std::chrono::system_clock;
// The source of the current time; tests inject their own.
using NowFunc = std::function<Clock::time_point()>;

// A token counts as expired this long before its expiry, so that it does not run out on the way.
inline constexpr std::chrono::seconds kExpiryDelta{10};

// An OAuth2 token. A zero expiry means that the token does not expire.
struct Token {
  std::string accessToken;
  std::string tokenType;
  std::string refreshToken;
  Clock::time_point expiry{};

  // The type as written in an Authorization header: "Bearer" for "bearer" in any letter case
  // or for an empty type, "MAC" for "mac", "Basic" for "basic", otherwise unchanged.
  std::string Type() const;
  // Whether the access token is non-empty and the expiry is zero or more than kExpiryDelta
  // after now.
  bool Valid(Clock::time_point now) const;

  bool operator==(const Token&) const = default;
};

// Something that hands out tokens; implementations say whether they are safe for concurrent use.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Result<oauth2::Token> GetToken() = 0;
};

}  // namespace platform::oauth2
