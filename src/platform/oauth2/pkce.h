#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::oauth2 {

// A PKCE code verifier: 32 random bytes from the system's secure source, URL-safe base64
// without padding (43 characters).
Result<std::string> GenerateVerifier();

// The S256 challenge of a verifier: URL-safe base64 (no padding) of its SHA-256.
std::string S256ChallengeFromVerifier(std::string_view verifier);

}  // namespace platform::oauth2
