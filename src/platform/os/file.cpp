#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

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
  std::string tmpl = dir + "/." + base + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  std::string tmp(name.data());

  auto fail = [&](std::string_view op, int code) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return osError(op, path, code);
  };
  if (::fchmod(fd, mode) != 0) return fail("chmod", errno);
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    off += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(tmp.c_str());
    return osError("close", path, code);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int code = errno;
    ::unlink(tmp.c_str());
    return osError("rename", path, code);
  }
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
