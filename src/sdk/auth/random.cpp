#include "sdk/auth/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/base64.h"
#include "platform/os/errno_text.h"

namespace sdk::auth {

platform::Result<std::string> generateRandomString(std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return platform::Fail(
          platform::NewError(fmt::format("secure random source failed: {}", platform::os::ErrnoText(errno))));
    }
    got += static_cast<std::size_t>(r);
  }
  return platform::Base64UrlEncode(bytes);
}

}  // namespace sdk::auth
