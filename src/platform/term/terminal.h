#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/error.h"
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
// Whether stream is the process's standard input and that descriptor is a terminal. Any other
// stream (a string stream fed by a test) is not a terminal.
bool IsTerminal(const std::istream& stream);

// Colours only for a terminal, and not when NO_COLOR is set to a non-empty value or TERM is
// "dumb".
Colours ColoursFor(const os::Environment& env, bool terminal);

inline Colours ColoursFor(const os::Environment& env, const std::ostream& stream) {
  return ColoursFor(env, IsTerminal(stream));
}

// The terminal an interactive prompt talks to: raw key input, drawing output and whether styles
// may be used. Behind an interface so that prompt logic runs against a scripted fake in tests.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Switches to raw input (no echo, no line buffering, keys such as Ctrl-C delivered as bytes).
  virtual Error EnterRaw() = 0;
  // Gives back the mode EnterRaw found; does nothing when not raw.
  virtual void Restore() = 0;
  // The next input byte, or nothing at the end of input.
  virtual Result<std::optional<char>> ReadByte() = 0;
  virtual void Write(std::string_view text) = 0;
  // Whether SGR styles (faint and the like) may be written.
  virtual bool Styled() const = 0;
  // The number of columns, or 0 when unknown.
  virtual std::size_t Width() const = 0;
};

// The process's controlling terminal on the given descriptors (normally standard input and
// output). Fails with "standard input is not a terminal" when inFd is no terminal. While raw,
// SIGINT, SIGTERM and SIGHUP first give the terminal its mode back and then take their former
// action; the destructor restores as well. Styles are off when NO_COLOR is set to a non-empty
// value or TERM is "dumb".
Result<std::unique_ptr<Terminal>> OpenTerminal(const os::Environment& env, int inFd = 0, int outFd = 1);

}  // namespace platform::term
