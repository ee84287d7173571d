#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// Standard base64 (alphabet A-Z a-z 0-9 "+" "/") with "=" padding, as HTTP Basic credentials use.
std::string Base64Encode(std::string_view bytes);

// URL-safe base64 (alphabet A-Z a-z 0-9 "-" "_") without padding, as PKCE, JWTs and tokens use.
std::string Base64UrlEncode(std::string_view bytes);

// The inverses. Trailing "=" padding is optional; a character outside the alphabet, or a length
// that no encoding produces, is an error.
Result<std::string> Base64Decode(std::string_view text);
Result<std::string> Base64UrlDecode(std::string_view text);

}  // namespace platform
