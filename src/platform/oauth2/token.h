#pragma once

#include <chrono>
#include <string>

#include "platform/error.h"

namespace platform::oauth2 {

using Clock = std::chrono::system_clock;

// An OAuth2 token. A zero expiry means that the token does not expire.
struct Token {
  std::string accessToken;
  std::string tokenType;
  std::string refreshToken;
  Clock::time_point expiry{};

  bool operator==(const Token&) const = default;
};

// Something that hands out tokens; implementations say whether they are safe for concurrent use.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Result<oauth2::Token> GetToken() = 0;
};

}  // namespace platform::oauth2
