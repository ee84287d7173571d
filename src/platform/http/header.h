#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

// The canonical form of a header name: the first letter and every letter after a "-" upper
// case, the others lower case ("content-type" -> "Content-Type"). A name holding a space or
// a byte that is not a token character is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// A collection of HTTP header fields. Names are compared without regard to letter case and are
// stored (and sent) in canonical form; each name keeps its values in the order they were added,
// and names keep the order in which they first appeared.
class Header {
 public:
  using Entry = std::pair<std::string, std::vector<std::string>>;

  // Replaces every value of name by value.
  void Set(std::string_view name, std::string value);
  // Adds value after the earlier values of name.
  void Add(std::string_view name, std::string value);
  // The first value of name, or "" when it has none.
  std::string Get(std::string_view name) const;
  // All values of name, in order (empty when absent).
  std::vector<std::string> Values(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Removes name and its values.
  void Del(std::string_view name);

  const std::vector<Entry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

  bool operator==(const Header&) const = default;

 private:
  std::vector<Entry>::iterator find(std::string_view canonical);
  std::vector<Entry>::const_iterator find(std::string_view canonical) const;

  std::vector<Entry> entries_;
};

}  // namespace platform::http
