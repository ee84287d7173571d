#pragma once

#include <cstddef>

namespace platform::openapi {

// Finds where one JSON value ends, across the pieces of a text, by its brackets and strings
// alone, much as json::FirstValueLength does within one text: a container ends where the brackets
// opened since its start are closed (of either kind), a string at its closing quote, any other
// value before the first space, comma, bracket, brace or quote. It only finds the end; the
// value's text is checked by whoever reads it.
class ValueScan {
 public:
  ValueScan() = default;
  // A value whose first byte is first (not yet scanned).
  static ValueScan Starting(char first);
  // The rest of a string whose opening quote has been read.
  static ValueScan String();

  // Scans p[0, n): how many bytes belong to the value, up to its end once Done().
  std::size_t Find(const char* p, std::size_t n);
  bool Done() const { return done_; }
  // Whether the scan stopped at a backslash outside any string, just past it: no JSON value
  // holds one, and where the parser's strings begin after it is not worth guessing.
  bool Odd() const { return odd_; }

 private:
  std::size_t findBracketed(const char* p, std::size_t n);
  std::size_t findScalar(const char* p, std::size_t n);
  // Scans p[0, n) one byte at a time: the length up to the value's end, or kNotYet.
  std::size_t bytewise(const char* p, std::size_t n);
  static constexpr std::size_t kNotYet = ~std::size_t{0};
  // One byte of interest in a bracketed value; true when it ends the value or the scan.
  bool step(char c) {
    if (inString_) {
      if (c == '"') {
        inString_ = false;
        return depth_ == 0;
      }
      if (c == '\\') escaped_ = true;
      return false;
    }
    if (c == '"') {
      inString_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if (c == '}' || c == ']') {
      return --depth_ == 0;
    } else if (c == '\\') {
      odd_ = true;
      return true;
    }
    return false;
  }

  bool scalar_ = false;
  bool inString_ = false;
  bool escaped_ = false;  // the next byte is escaped
  bool done_ = false;
  bool odd_ = false;
  long depth_ = 0;
};

}  // namespace platform::openapi
