/*
 * Wraps OpenSSL to make random tokens and UUIDs, hash, sign and compare secrets. Digests come back
 * as raw bytes in a string, not as hex, so they need encoding before they go into text.
 */
#include "devserver/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>

namespace devserver {

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    std::fputs("qel-devserver: the random source failed\n", stderr);
    std::abort();
  }
  return out;
}

std::string RandomToken(std::size_t n) { return Base64UrlEncode(RandomBytes(n)); }

std::string RandomUuid() {
  std::string b = RandomBytes(16);
  // A version-4 UUID has 4 in the high half of byte 6 and the bits 10 on top of byte 8, so random
  // bytes 0xFF and 0xFF become 0x4F and 0xBF.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
    auto c = static_cast<unsigned char>(b[i]);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string Sha256(std::string_view data) {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), reinterpret_cast<unsigned char*>(out.data()), &len);
  // The buffer has room for the largest digest; HMAC reports the length really written, 32 bytes
  // here.
  out.resize(len);
  return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devserver
