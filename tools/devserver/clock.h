#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/error.h"

namespace devserver {

using Time = std::chrono::system_clock::time_point;
using Clock = std::function<Time()>;

// The system clock; the default of every Options.
Time SystemNow();

// RFC 3339 in UTC with exactly three fractional digits, as 2023-05-01T10:20:30.000Z.
std::string FormatTime(Time t);

// Reads the RFC 3339 forms the server itself writes (a zone as Z or +hh:mm, fractions of any
// length). Used for seed and state files.
platform::Result<Time> ParseTime(const std::string& text);

// Seconds since the epoch, for token claims.
std::int64_t UnixSeconds(Time t);

}  // namespace devserver
