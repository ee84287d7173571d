#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace devserver {

// n bytes from the system's cryptographically secure source. Aborts the process when the source
// fails, because every token and key of the server depends on it.
std::string RandomBytes(std::size_t n);

// URL-safe base64 without padding, and its inverse (which also accepts padding).
std::string Base64UrlEncode(std::string_view data);
platform::Result<std::string> Base64UrlDecode(std::string_view text);

// Standard base64 with padding, and its decoding (HTTP Basic credentials); fails on invalid text.
std::string Base64Encode(std::string_view data);
platform::Result<std::string> Base64Decode(std::string_view text);

// A random token of n bytes, base64url-encoded.
std::string RandomToken(std::size_t n = 32);

// A random version-4 UUID in lower-case textual form.
std::string RandomUuid();

std::string Sha256(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

// Compares in time that depends only on the lengths, so a guessed token leaks nothing.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace devserver
