#pragma once

#include <iosfwd>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace platform::log {

// The process-wide diagnostic log. By default each message goes to standard error behind a
// local "YYYY/MM/DD HH:MM:SS " prefix, followed by a line feed unless it ends with one. Safe for
// concurrent use. Nothing the user must see is written here.
void Print(std::string_view message);

template <class... Args>
void Printf(fmt::format_string<Args...> format, Args&&... args) {
  Print(fmt::format(format, std::forward<Args>(args)...));
}

// Sends every later message to output; nullptr discards them. The stream must outlive its use.
void SetOutput(std::ostream* output);

// Discards every later message, for the rest of the process (unless SetOutput is called again).
void Discard();

// Whether messages are currently discarded.
bool Discarding();

}  // namespace platform::log
