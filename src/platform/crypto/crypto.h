#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::crypto {

// n bytes from the system's cryptographically secure random source. Fails only when that
// source does ("secure random source failed: <reason>").
Result<std::string> RandomBytes(std::size_t n);

// The 32-byte SHA-256 digest of data.
std::string Sha256(std::string_view data);

// Whether a and b hold the same bytes, in time that depends only on their lengths, so that a
// secret cannot be guessed byte by byte.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace platform::crypto
