/*
 * Serves byte strings that may hold NULs: random ones from the kernel, their SHA-256 digests and a
 * comparison for secrets.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/os/errno_text.h"

namespace platform::crypto {

Result<std::string> RandomBytes(std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so each pass continues at got; n = 0 skips the
  // loop.
  while (got < n) {
    ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Fail(NewError(fmt::format("secure random source failed: {}", os::ErrnoText(errno))));
    }
    got += static_cast<std::size_t>(r);
  }
  return bytes;
}

std::string Sha256(std::string_view data) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads a.size() bytes from both views, so the sizes must match first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform::crypto
