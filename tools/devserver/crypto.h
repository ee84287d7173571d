#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base64.h"

namespace devserver {

// n bytes from the system's cryptographically secure source. Aborts the process when the source
// fails, because every token and key of the server depends on it.
std::string RandomBytes(std::size_t n);

// Base64 as the clients speak it: URL-safe unpadded for tokens, standard padded for Basic credentials.
using platform::Base64Decode;
using platform::Base64Encode;
using platform::Base64UrlDecode;
using platform::Base64UrlEncode;

// A random token of n bytes, base64url-encoded.
std::string RandomToken(std::size_t n = 32);

// A random version-4 UUID in lower-case textual form.
std::string RandomUuid();

std::string Sha256(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

// Compares in time that depends only on the lengths, so a guessed token leaks nothing.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace devserver
