#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::json {

// Appends s as a JSON string literal. Control characters become \n, \r, \t or \u00XX, invalid
// UTF-8 becomes \ufffd, U+2028/U+2029 are escaped; with escapeHtml also "<", ">" and "&"
// become \u003c, \u003e and \u0026 (the form our output and files use).
void AppendString(std::string& out, std::string_view s, bool escapeHtml = true);

// A compact JSON writer (no white space). Commas are placed automatically; the caller is
// responsible for a well-formed sequence of calls.
class Writer {
 public:
  explicit Writer(bool escapeHtml = true) : escapeHtml_(escapeHtml) {}

  Writer& BeginObject();
  Writer& EndObject();
  Writer& BeginArray();
  Writer& EndArray();
  Writer& Key(std::string_view key);
  Writer& String(std::string_view s);
  Writer& Int(std::int64_t v);
  Writer& Bool(bool v);
  Writer& Null();
  // Writes already-encoded JSON text (a number's exact text, a nested document) as a value.
  Writer& Raw(std::string_view json);

  const std::string& str() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void beforeValue();

  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
  bool escapeHtml_;
};

}  // namespace platform::json
