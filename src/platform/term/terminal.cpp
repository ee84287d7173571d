#include "platform/term/terminal.h"

#include <unistd.h>

#include <iostream>

namespace platform::term {

bool IsTerminal(const std::ostream& stream) {
  // Only the standard streams are known to stand for a descriptor; the descriptor, not the
  // stream object, tells whether a terminal is behind it.
  if (&stream == &std::cout) return isatty(STDOUT_FILENO) == 1;
  if (&stream == &std::cerr || &stream == &std::clog) return isatty(STDERR_FILENO) == 1;
  return false;
}

bool IsTerminal(const std::istream& stream) { return &stream == &std::cin && isatty(STDIN_FILENO) == 1; }

Colours ColoursFor(const os::Environment& env, bool terminal) {
  if (!terminal) return Colours::Off;
  if (!env.Get("NO_COLOR").empty()) return Colours::Off;
  if (env.Get("TERM") == "dumb") return Colours::Off;
  return Colours::On;
}

}  // namespace platform::term
