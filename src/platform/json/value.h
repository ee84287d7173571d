#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace platform::json {

// A free-form JSON value as received: numbers keep their exact text, objects are keyed maps
// (a repeated key keeps its last value) and are written with their keys in byte order.
class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value>;

  Value() = default;  // null
  static Value Boolean(bool b);
  static Value NumberText(std::string text);
  static Value Str(std::string s);
  static Value Arr(Array items);
  static Value Obj(Object members);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool AsBool() const { return bool_; }
  // The number's exact text or the string's contents.
  const std::string& Text() const { return text_; }
  const Array& Items() const;
  const Object& Members() const;
  // The member named key, or nullptr (also when this is not an object).
  const Value* Find(std::string_view key) const;

  // Compact JSON text; escapeHtml as for Writer.
  std::string Serialize(bool escapeHtml = true) const;

  bool operator==(const Value& other) const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::string text_;
  std::shared_ptr<const Array> array_;
  std::shared_ptr<const Object> object_;
};

class Writer;
void WriteValue(Writer& w, const Value& v);

// Name of a JSON kind for messages ("object", "array", "string", "number", "bool", "null").
std::string_view KindName(Value::Kind kind);

struct ParseOptions {
  // Accept text after the first complete value (a stream decoder reads only the first value).
  bool allowTrailing = false;
};

// Parses one JSON document. Fails on malformed JSON, on an empty input ("unexpected end of
// JSON input") and, unless allowed, on content after the value.
Result<Value> Parse(std::string_view text, ParseOptions options = {});

// A document as Parse gives it, with the members of a top-level object also in document order,
// repeated keys kept (a record decoder that lets the last of several spellings win needs them).
struct Document {
  Value value;
  std::vector<std::pair<std::string, Value>> members;
};

// Parses one JSON document as Parse does (no trailing content), keeping the top-level members.
Result<Document> ParseDocument(std::string_view text);

// Length of the prefix of text that holds its first JSON value, leading white space included
// (the whole text when the value is incomplete). It only finds the value's end; parse the
// prefix to validate it.
std::size_t FirstValueLength(std::string_view text);

// Whether text is a valid JSON number token.
bool IsNumberText(std::string_view text);

}  // namespace platform::json
