#include "platform/oauth2/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

#include "platform/base64.h"

namespace platform::oauth2 {

Result<std::string> GenerateVerifier() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return Fail(NewError("oauth2: cannot read random bytes for the code verifier"));
  }
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string S256ChallengeFromVerifier(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace platform::oauth2
