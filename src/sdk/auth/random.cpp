/*
 * Encodes the bytes only after the draw has succeeded, so a failed draw yields its error, not a
 * string.
 */
#include "sdk/auth/random.h"

#include "platform/base64.h"
#include "platform/crypto/crypto.h"

namespace sdk::auth {

platform::Result<std::string> generateRandomString(std::size_t n) {
  auto bytes = platform::crypto::RandomBytes(n);
  if (!bytes) return platform::Fail(bytes.error());
  return platform::Base64UrlEncode(*bytes);
}

}  // namespace sdk::auth
