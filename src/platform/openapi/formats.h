#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::openapi {

// A registry of named string formats ("date-time", ...) that answers whether a text is valid
// for a format. Validation falls back to Default() when it is given no registry.
class Formats {
 public:
  using Validator = bool (*)(std::string_view text);

  // An empty registry; Default() holds the standard formats.
  Formats() = default;

  // The standard registry: "date-time".
  static const Formats& Default();

  // Adds or replaces a format.
  void Add(std::string name, Validator validator);

  bool Contains(std::string_view name) const;

  // Whether text is valid for the named format; false for a format the registry does not know.
  bool Validates(std::string_view name, std::string_view text) const;

 private:
  std::map<std::string, Validator, std::less<>> validators_;
};

}  // namespace platform::openapi
