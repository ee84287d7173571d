/*
 * Makes a PKCE pair: the random verifier is kept for the code exchange, while its hash goes into
 * the authorization URL as the challenge.
 */
#include "platform/oauth2/pkce.h"

#include "platform/base64.h"
#include "platform/crypto/crypto.h"

namespace platform::oauth2 {

Result<std::string> GenerateVerifier() {
  auto bytes = crypto::RandomBytes(32);
  if (!bytes) return Fail(NewError("oauth2: cannot read random bytes for the code verifier"));
  return Base64UrlEncode(*bytes);
}

std::string S256ChallengeFromVerifier(std::string_view verifier) { return Base64UrlEncode(crypto::Sha256(verifier)); }

}  // namespace platform::oauth2
