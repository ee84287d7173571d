#pragma once

#include <iosfwd>
#include <string_view>

#include "platform/os/env.h"

namespace platform::term {

// Whether colour control sequences are written.
enum class Colours { Off, On };

// ECMA-48 select graphic rendition sequences.
namespace sgr {
inline constexpr std::string_view kReset = "\x1b[0m";
inline constexpr std::string_view kBold = "\x1b[1m";
inline constexpr std::string_view kGreen = "\x1b[32m";
inline constexpr std::string_view kYellow = "\x1b[33m";
inline constexpr std::string_view kGreenUnderlined = "\x1b[32;4m";
}  // namespace sgr

// Whether stream is the process's standard output or standard error and that descriptor is a
// terminal. Any other stream (a string stream, a file stream) is not a terminal.
bool IsTerminal(const std::ostream& stream);

// Colours only for a terminal, and not when NO_COLOR is set to a non-empty value or TERM is
// "dumb".
Colours ColoursFor(const os::Environment& env, bool terminal);

inline Colours ColoursFor(const os::Environment& env, const std::ostream& stream) {
  return ColoursFor(env, IsTerminal(stream));
}

}  // namespace platform::term
