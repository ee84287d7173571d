#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::os {

// Payload of file-system errors: the errno value, so callers can tell "does not exist" apart.
struct OsError {
  int code = 0;
};

// Whether err is a file-system error meaning that the file or a directory on its path is missing.
bool IsNotExist(const Error& err);

// Reads the whole file. Errors read like "open PATH: no such file or directory".
Result<std::string> ReadFile(const std::string& path);

// Reads a whole regular file of at most maxBytes (a symbolic link to one included). Anything
// else in its place (a FIFO, a device, a socket) is refused without being read, so a planted
// entry can neither block the caller nor feed it without end. Errors read like ReadFile's; a
// directory gives "read PATH: is a directory".
Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Whether a file-system entry exists at path (its status can be read).
bool Exists(const std::string& path);

// Creates dir and its missing parents with mode (less the umask).
Error MkdirAll(const std::string& dir, mode_t mode);

struct AtomicWriteOptions {
  // Permission bits of a file that does not exist yet (the umask applies).
  mode_t newFileMode = 0666;
  // When set, the file always ends up with exactly newFileMode (an older, wider mode is tightened).
  bool forceMode = false;
  // When set, temporary files that earlier writes of this file left behind (a process killed
  // before its rename) are removed first; those of writes still going on are kept.
  bool removeStale = false;
  // Called once the data are in the temporary file, before they are flushed: lets a test land a
  // signal in the middle of a write.
  void (*onWritten)() = nullptr;
};

// Replaces the file's contents without ever leaving a partial file: the data go to a temporary
// file in the same directory, which is flushed and renamed over the target. A symbolic link is
// followed, so the link stays and its target is replaced; an existing file keeps its permission
// bits unless forceMode is set. On failure the old file is left as it was, and so it is when
// SIGINT, SIGTERM or SIGHUP ends the process during the write: the temporary file goes too.
Error WriteFileAtomic(const std::string& path, std::string_view data, AtomicWriteOptions options = {});

// Joins path pieces with "/" and removes duplicate separators and "." elements.
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace platform::os
