/*
 * Finds, reads and writes the JSON file of saved selections. Load and Write each pick a path with
 * their own chooser, expand a leading tilde, and resolve a relative result against the working
 * directory just before touching the file. The read side tests whether the working directory's
 * file exists, while the write side uses that file when asked to. So the file written need not be
 * the one read next: with no path variable set, a non-local write goes to the home file even when
 * a local one exists.
 */
#include "internal/config/config.h"

#include <fmt/format.h>

#include "platform/json/writer.h"
#include "platform/os/file.h"
#include "platform/strings.h"

namespace qel::config {

using platform::Error;
using platform::Fail;
using platform::Result;

const Error ErrNoConfigFilePresent = platform::NewError("there is no configuration file present on system");

namespace {

constexpr std::string_view kFileName = ".qel.json";
constexpr std::string_view kHomeFile = "~/.qel.json";
constexpr std::string_view kPathVariable = "QEL_CONFIG_PATH";

// The file holds three short texts; anything larger is not one.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

const Error ErrUserHomeDir = platform::NewError("cannot expand user-specific home dir");

// The path as the process opens it: relative paths are taken from the working directory.
std::string onDisk(const Location& where, const std::string& path) {
  // With workDir "/w", ".qel.json" becomes "/w/.qel.json", while "/etc/q.json" stays as it is.
  if (where.workDir.empty() || (!path.empty() && path[0] == '/')) return path;
  return platform::os::JoinPath(where.workDir, path);
}

Result<std::string> expandConfigPath(const Location& where, std::string_view path) {
  auto expanded = expandTilde(where.env, path);
  if (!expanded) {
    return Fail(
        platform::Wrap(fmt::format("error expanding config path {}: %w", platform::Quote(path)), expanded.error()));
  }
  return expanded;
}

}  // namespace

std::string Encode(const Config& config) {
  platform::json::Writer w;
  w.BeginObject();
  if (!config.ProjectID.empty()) w.Key("project_id").String(config.ProjectID);
  if (!config.OrganizationID.empty()) w.Key("organization_id").String(config.OrganizationID);
  if (!config.ApplicationName.empty()) w.Key("application_name").String(config.ApplicationName);
  w.EndObject();
  return w.Take();
}

Result<std::string> expandTilde(const platform::os::Environment& env, std::string_view path) {
  if (path.empty() || path[0] != '~') return std::string(path);
  // "~user/x" stops here; a lone "~" and a tilde followed by either kind of slash go on.
  if (path.size() > 1 && path[1] != '/' && path[1] != '\\') return Fail(ErrUserHomeDir);
  auto home = env.HomeDir();
  if (!home) return Fail(home.error());
  // Dropping the tilde leaves "/.qel.json" of "~/.qel.json", and nothing of a lone "~".
  return platform::os::JoinPath(*home, path.substr(1));
}

Result<std::string> getLoadPath(const Location& where) {
  std::string path = where.env.Get(kPathVariable);
  if (path.empty()) {
    // The test goes through onDisk but the bare name is returned, because Load joins the working
    // directory itself; joining here too would apply a relative workDir twice.
    path =
        platform::os::Exists(onDisk(where, std::string(kFileName))) ? std::string(kFileName) : std::string(kHomeFile);
  }
  return expandConfigPath(where, path);
}

Result<std::string> getConfigPath(const Location& where, bool local) {
  std::string path;
  if (local) {
    path = kFileName;
  } else {
    path = where.env.Get(kPathVariable);
    if (path.empty()) path = kHomeFile;
  }
  return expandConfigPath(where, path);
}

Decoded Load(const Location& where) {
  auto path = getLoadPath(where);
  if (!path) return {{}, path.error()};
  auto bytes = platform::os::ReadRegularFile(onDisk(where, *path), kMaxFileBytes);
  if (!bytes) {
    // The shared error object is returned unwrapped, since callers compare it by identity.
    if (platform::os::IsNotExist(bytes.error())) return {{}, ErrNoConfigFilePresent};
    return {{}, bytes.error()};
  }
  return ParseConfig(*bytes);
}

Error Write(const Location& where, const Config& config, bool local) {
  auto path = getConfigPath(where, local);
  if (!path) return path.error();
  return platform::os::WriteFileAtomic(onDisk(where, *path), Encode(config), {.newFileMode = 0666});
}

}  // namespace qel::config
