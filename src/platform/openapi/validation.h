#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::openapi {

// Payload of a failed check of one value: the name of the value (may be empty), where it was
// ("body") and the whole message, which is also the error's text.
struct ValidationFailure {
  std::string name;
  std::string in;
  std::string message;
};

// Payload of a composite failure: its message and the failures it holds, in order. The error's
// text is the message, ":" and then each held failure's text on a new line.
struct CompositeFailure {
  std::string message;
  std::vector<Error> failures;
};

// "%s in %s is required".
Error Required(std::string_view name, std::string_view in);

// "%s in %s must be of type %s: %q" (value quoted with Go-style escapes).
Error InvalidFormat(std::string_view name, std::string_view in, std::string_view format, std::string_view value);

// "%s in %s should be one of %v", the allowed values printed as [A B C].
Error NotInEnum(std::string_view name, std::string_view in, std::span<const std::string_view> allowed);

// The composite "validation failure list" holding failures; no error when failures is empty.
Error CompositeValidationError(std::vector<Error> failures);

// Puts prefix in front of a failure's name: a named failure N becomes prefix.N and its message
// gets "prefix." in front; an unnamed one becomes prefix and its message gets prefix in front
// (no dot). A composite prefixes every failure it holds. Other errors and an empty prefix are
// returned unchanged.
Error WithPrefix(const Error& failure, std::string_view prefix);

}  // namespace platform::openapi
