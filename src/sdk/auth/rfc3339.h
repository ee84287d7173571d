#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace sdk::auth {

using Clock = std::chrono::system_clock;

// The RFC 3339 text of t in the machine's local time zone (TZ applies), with the zone's offset
// ("Z" when it is zero) and a fraction of up to nine digits, trailing zeros dropped. The zero
// time point stands for "no time" and is written as the year-1 instant "0001-01-01T00:00:00Z".
std::string FormatRfc3339(Clock::time_point t);

// Parses "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)". The year-1 instant gives the zero
// time point; other instants outside the clock's range fail.
platform::Result<Clock::time_point> ParseRfc3339(std::string_view text);

}  // namespace sdk::auth
