#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform::http::openapi {

// A registry of named string formats ("date-time", ...), each with a check that tells whether
// a text is valid for it. Readers and validators receive a registry pointer that may be null;
// they then use Default().
class Formats {
 public:
  using Check = std::function<bool(std::string_view)>;

  // Adds or replaces the check of a format.
  void Add(std::string name, Check check);
  bool Contains(std::string_view name) const;
  // Whether text is valid for the format; an unknown format accepts every text.
  bool Validates(std::string_view name, std::string_view text) const;

  // The standard registry: "date-time" (IsDateTime), "date" (YYYY-MM-DD) and "uuid".
  static const Formats& Default();

 private:
  std::map<std::string, Check, std::less<>> checks_;
};

// Whether text is a date-time: YYYY-MM-DD, "T" (or "t" or a space), HH:MM with optional
// seconds and fraction, then an optional zone: "Z" or a sign with hours and minutes.
bool IsDateTime(std::string_view text);

}  // namespace platform::http::openapi
