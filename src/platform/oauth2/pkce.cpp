#include "platform/oauth2/pkce.h"

#include "platform/crypto/crypto.h"

namespace platform::oauth2 {

std::string Base64UrlEncode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned v = at(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    unsigned v = at(i) << 16 | at(i + 1) << 8;
    for (int shift : {18, 12, 6}) out += kAlphabet[(v >> shift) & 63];
  }
  return out;
}

Result<std::string> GenerateVerifier() {
  auto bytes = crypto::RandomBytes(32);
  if (!bytes) return Fail(NewError("oauth2: cannot read random bytes for the code verifier"));
  return Base64UrlEncode(*bytes);
}

std::string S256ChallengeFromVerifier(std::string_view verifier) { return Base64UrlEncode(crypto::Sha256(verifier)); }

}  // namespace platform::oauth2
