/*
 * Builds compact JSON by appending to a single string. AppendString turns text into a quoted,
 * escaped literal, and Writer sends both keys and string values through it. Before each key or
 * value, beforeValue decides whether a comma is due, using one flag per open container and a flag
 * for a key still waiting for its value. Begin and End calls push and pop the container flags, so
 * they must be paired.
 */
#include "platform/json/writer.h"

#include <fmt/format.h>

#include "platform/strings.h"

namespace platform::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned cp) {
  out += "\\u";
  out += kHex[(cp >> 12) & 0xF];
  out += kHex[(cp >> 8) & 0xF];
  out += kHex[(cp >> 4) & 0xF];
  out += kHex[cp & 0xF];
}

}  // namespace

void AppendString(std::string& out, std::string_view s, bool escapeHtml) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII that needs no escape is copied in runs; answers are mostly such text.
    std::size_t run = i;
    while (run < s.size()) {
      auto c = static_cast<unsigned char>(s[run]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || (escapeHtml && (c == '<' || c == '>' || c == '&'))) break;
      ++run;
    }
    out.append(s.data() + i, run - i);
    i = run;
    if (i == s.size()) break;
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (std::string_view escape = ShortEscape(QuoteForm::Json, c); !escape.empty()) {
        out += escape;
      } else {
        appendUnicodeEscape(out, c);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = DecodeRune(s, i, cp);
    if (len == 0) {
      // Only one byte is skipped, so each undecodable byte gets its own replacement and the loop
      // still advances.
      out += "\\ufffd";
      ++i;
    } else if (cp == 0x2028 || cp == 0x2029) {
      appendUnicodeEscape(out, cp);
      i += len;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  out += '"';
}

// For {"a":1,"b":2}, key a clears the container's flag, the value 1 consumes afterKey_ and adds
// nothing, and key b finds the flag cleared and writes the comma. At top level the stack is empty,
// so no comma is written.
void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

Writer& Writer::BeginObject() {
  beforeValue();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

Writer& Writer::EndObject() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

Writer& Writer::BeginArray() {
  beforeValue();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

Writer& Writer::EndArray() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

Writer& Writer::Key(std::string_view key) {
  beforeValue();
  AppendString(out_, key, escapeHtml_);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

Writer& Writer::String(std::string_view s) {
  beforeValue();
  AppendString(out_, s, escapeHtml_);
  return *this;
}

Writer& Writer::Int(std::int64_t v) {
  beforeValue();
  fmt::format_to(std::back_inserter(out_), "{}", v);
  return *this;
}

Writer& Writer::Bool(bool v) {
  beforeValue();
  out_ += v ? "true" : "false";
  return *this;
}

Writer& Writer::Null() {
  beforeValue();
  out_ += "null";
  return *this;
}

Writer& Writer::Raw(std::string_view json) {
  beforeValue();
  out_.append(json);
  return *this;
}

}  // namespace platform::json
