#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/os/env.h"

namespace qel::config {

// The selections kept in the configuration file; an empty text means "not set".
struct Config {
  std::string ProjectID;
  std::string OrganizationID;
  std::string ApplicationName;

  bool operator==(const Config&) const = default;
};

// "there is no configuration file present on system": the file, or a directory on its path,
// does not exist. Compared by identity.
extern const platform::Error ErrNoConfigFilePresent;

// Where the configuration file is looked for: the environment (QEL_CONFIG_PATH, the home
// directory) and the working directory that relative paths are taken from (empty: the
// process's own).
struct Location {
  const platform::os::Environment& env;
  std::string workDir;
};

// The record decoded as far as it went, and the decoding error if any.
struct Decoded {
  Config config;
  platform::Error err;
};

// Decodes the file's bytes: one JSON object whose member names match without regard to case;
// other members are ignored, null leaves a field empty, any other non-text value is an error.
Decoded ParseConfig(std::string_view bytes);

// The file's JSON text: compact, members in the order project_id, organization_id,
// application_name, empty ones left out.
std::string Encode(const Config& config);

// The path to read: QEL_CONFIG_PATH when non-empty, else ".qel.json" when it exists in the
// working directory, else "~/.qel.json"; a leading tilde is expanded.
platform::Result<std::string> getLoadPath(const Location& where);

// The path to write: ".qel.json" in the working directory with local, else QEL_CONFIG_PATH
// when non-empty, else "~/.qel.json"; a leading tilde is expanded.
platform::Result<std::string> getConfigPath(const Location& where, bool local);

// Expands a leading "~" or "~/..." with the home directory; "~user" cannot be expanded.
platform::Result<std::string> expandTilde(const platform::os::Environment& env, std::string_view path);

// Reads the file, which must be a regular file of at most 1 MiB. Without a file: an empty record
// and ErrNoConfigFilePresent. An invalid file: the record as far as decoded and the decoding
// error. Other failures: the error.
Decoded Load(const Location& where);

// Writes the record to the write path without ever leaving a partial file; an existing file
// keeps its permission bits, a new one gets 0666 less the umask. The directory is not created.
platform::Error Write(const Location& where, const Config& config, bool local);

}  // namespace qel::config
