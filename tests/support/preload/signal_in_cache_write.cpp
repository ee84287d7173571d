// Preloaded into the built qel by end-to-end tests: raises SIGTERM when the process flushes a
// temporary credential cache file, which lands the signal in the middle of the cache write.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

extern "C" int fsync(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (std::strstr(target, "/.credentials.json.tmp-") != nullptr) std::raise(SIGTERM);
  }
  using Fsync = int (*)(int);
  static auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}
