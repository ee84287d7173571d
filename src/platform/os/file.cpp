#include "platform/os/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/remove_on_signal.h"

namespace platform::os {

namespace {

Error osError(std::string_view op, const std::string& path, int code) {
  // System messages are lower-cased to read like the rest of an error chain.
  std::string reason = std::strerror(code);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return NewErrorWithPayload(std::string(op) + " " + path + ": " + reason, OsError{code});
}

// The path a write really replaces: symbolic links are resolved one by one, so a dangling
// link still names the file to create.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    std::vector<char> buf(PATH_MAX);
    ssize_t n = readlink(current.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return current;
    std::string target(buf.data(), static_cast<std::size_t>(n));
    if (!target.empty() && target[0] != '/') {
      auto slash = current.rfind('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  return current;
}

Error fileError(std::string_view op, const std::string& path, std::string_view reason, int code) {
  return NewErrorWithPayload(std::string(op) + " " + path + ": " + std::string(reason), OsError{code});
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Refuses what is not a regular file: a directory as reading it always has, anything else
// before it could block or stream.
Error checkRegular(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return osError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return fileError("open", path, "not a regular file", EINVAL);
  return {};
}

Error readAll(int fd, const std::string& path, std::size_t maxBytes, std::string& data) {
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("read", path, errno);
    }
    if (n == 0) return {};
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > maxBytes) return fileError("read", path, "larger than " + sizeText(maxBytes), EFBIG);
  }
}

constexpr char kTemporaryInfix[] = ".tmp-";

// A temporary file being written: its descriptor and a second one on the same open file that
// holds the file's lock until the rename, so a stale sweep can tell a live write from a dead one.
struct Temporary {
  std::string name;
  int fd = -1;
  int lock = -1;
};

Error createTemporary(const std::string& pattern, const std::string& path, Temporary& out) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return osError("open", path, errno);
    int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
      int code = errno;
      ::close(fd);
      ::unlink(name.data());
      return osError("open", path, code);
    }
    // A sweep may have taken the file for stale between its creation and the lock; then it is
    // gone, and another name is tried.
    ::flock(lock, LOCK_EX);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      out = Temporary{name.data(), fd, lock};
      return {};
    }
    ::close(fd);
    ::close(lock);
  }
  return osError("open", path, EAGAIN);
}

// Removes the temporary files of earlier writes that died before their rename: ours by name and
// owner, and not locked by a write still going on.
void removeStaleTemporaries(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const struct dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
    const std::string file = dir + "/" + std::string(name);
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      ::unlink(file.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool IsNotExist(const Error& err) {
  const OsError* e = As<OsError>(err);
  return e && (e->code == ENOENT || e->code == ENOTDIR);
}

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(osError("open", path, errno));
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return Fail(osError("read", path, code));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  // Checked before opening too: opening some devices has effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(osError("open", path, errno));
  if (auto err = checkRegular(path, st)) return Fail(err);
  // Without blocking, in case the entry was swapped for a FIFO since.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(osError("open", path, errno));
  std::string data;
  Error err = ::fstat(fd, &st) != 0 ? osError("read", path, errno) : checkRegular(path, st);
  if (!err && static_cast<std::size_t>(st.st_size) > maxBytes) {
    err = fileError("read", path, "larger than " + sizeText(maxBytes), EFBIG);
  }
  if (!err) err = readAll(fd, path, maxBytes, data);
  ::close(fd);
  if (err) return Fail(err);
  return data;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Error MkdirAll(const std::string& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return osError("mkdir", dir, ENOTDIR);
  }
  auto slash = dir.find_last_not_of('/');
  slash = (slash == std::string::npos) ? std::string::npos : dir.rfind('/', slash);
  if (slash != std::string::npos && slash > 0) {
    if (auto err = MkdirAll(dir.substr(0, slash), mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return osError("mkdir", dir, errno);
  return {};
}

Error WriteFileAtomic(const std::string& path, std::string_view data, AtomicWriteOptions options) {
  const std::string target = resolveLinks(path);
  mode_t mode = options.newFileMode & ~currentUmask();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return osError("open", path, EISDIR);
    if (!options.forceMode) mode = st.st_mode & 07777;
  }
  if (options.forceMode) mode = options.newFileMode;

  auto slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string prefix = "." + base + kTemporaryInfix;
  if (options.removeStale) removeStaleTemporaries(dir, prefix);

  Temporary tmp;
  if (auto err = createTemporary(dir + "/" + prefix + "XXXXXX", path, tmp)) return err;
  // Removed should a signal end the process before the rename; a kill that cannot be caught
  // leaves it to the next write's stale sweep.
  RemoveOnSignal guard(tmp.name);
  auto fail = [&](std::string_view op, int code) {
    if (tmp.fd >= 0) ::close(tmp.fd);
    ::unlink(tmp.name.c_str());
    ::close(tmp.lock);
    return osError(op, path, code);
  };
  if (::fchmod(tmp.fd, mode) != 0) return fail("chmod", errno);
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(tmp.fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    off += static_cast<std::size_t>(n);
  }
  if (options.onWritten) options.onWritten();
  if (::fsync(tmp.fd) != 0) return fail("sync", errno);
  const int fd = std::exchange(tmp.fd, -1);
  if (::close(fd) != 0) return fail("close", errno);
  if (::rename(tmp.name.c_str(), target.c_str()) != 0) return fail("rename", errno);
  guard.Release();
  ::close(tmp.lock);
  return {};
}

std::string JoinPath(std::string_view a, std::string_view b) {
  std::string joined;
  if (a.empty()) {
    joined = std::string(b);
  } else if (b.empty()) {
    joined = std::string(a);
  } else {
    joined = std::string(a) + "/" + std::string(b);
  }
  // Clean: collapse separators, drop "." elements and resolve ".." lexically.
  bool absolute = !joined.empty() && joined[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    auto next = joined.find('/', i);
    if (next == std::string::npos) next = joined.size();
    std::string part = joined.substr(i, next - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = next + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

}  // namespace platform::os
