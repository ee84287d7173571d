/*
 * Turns JSON text into a tree of Value objects through simdjson's On-Demand parser, and compares
 * and writes such trees. Parse and ParseDocument share the local parse, which cuts out the first
 * value with FirstValueLength, lets simdjson index it and has convert copy it recursively into
 * Values. Nothing in the result points into the parser's buffers, so they can go when parse
 * returns. In a Value, the kind says which field counts; WriteValue and the comparison both branch
 * on it.
 */
#include "platform/json/value.h"

#include <simdjson.h>

#include "platform/json/writer.h"
#include "platform/strings.h"

namespace platform::json {

namespace od = simdjson::ondemand;

Value Value::Boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

// The text is stored unchecked and later handed to Writer::Raw, so the caller must pass a valid
// JSON number; IsNumberText tests for that.
Value Value::NumberText(std::string text) {
  Value v;
  v.kind_ = Kind::Number;
  v.text_ = std::move(text);
  return v;
}

Value Value::Str(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  return v;
}

Value Value::Arr(Array items) {
  Value v;
  v.kind_ = Kind::Array;
  // The items are shared and const: copying a Value copies a pointer, not the tree, and no copy
  // can alter another. To change an array, build a new one.
  v.array_ = std::make_shared<const Array>(std::move(items));
  return v;
}

Value Value::Obj(Object members) {
  Value v;
  v.kind_ = Kind::Object;
  v.object_ = std::make_shared<const Object>(std::move(members));
  return v;
}

const Value::Array& Value::Items() const {
  // A value of another kind gives this static empty array, so the reference is valid and callers
  // can loop without checking the kind.
  static const Array kEmpty;
  return array_ ? *array_ : kEmpty;
}

const Value::Object& Value::Members() const {
  static const Object kEmpty;
  return object_ ? *object_ : kEmpty;
}

const Value* Value::Find(std::string_view key) const {
  if (!object_) return nullptr;
  // The map's default comparison takes only std::string keys, hence the copy. The pointer returned
  // stays valid only while some Value still holds this object.
  auto it = object_->find(std::string(key));
  return it == object_->end() ? nullptr : &it->second;
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return bool_ == other.bool_;
    case Kind::Number:
    case Kind::String:
      // Numbers compare by spelling, so 1 and 1.0 are different values here.
      return text_ == other.text_;
    case Kind::Array:
      return Items() == other.Items();
    case Kind::Object:
      // Both maps are sorted by key, so the order of members in the source text makes no
      // difference.
      return Members() == other.Members();
  }
  return false;
}

// Recurses once per nesting level. Members come out in the map's key order, not in the order they
// were received.
void WriteValue(Writer& w, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      w.Null();
      break;
    case Value::Kind::Bool:
      w.Bool(v.AsBool());
      break;
    case Value::Kind::Number:
      w.Raw(v.Text());
      break;
    case Value::Kind::String:
      w.String(v.Text());
      break;
    case Value::Kind::Array:
      w.BeginArray();
      for (const auto& item : v.Items()) WriteValue(w, item);
      w.EndArray();
      break;
    case Value::Kind::Object:
      w.BeginObject();
      for (const auto& [key, member] : v.Members()) {
        w.Key(key);
        WriteValue(w, member);
      }
      w.EndObject();
      break;
  }
}

std::string Value::Serialize(bool escapeHtml) const {
  Writer w(escapeHtml);
  WriteValue(w, *this);
  return w.Take();
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return "bool";
    case Value::Kind::Number:
      return "number";
    case Value::Kind::String:
      return "string";
    case Value::Kind::Array:
      return "array";
    case Value::Kind::Object:
      return "object";
  }
  return "value";
}

// Follows the JSON grammar from left to right: optional minus, integer, optional fraction,
// optional exponent. "-0.5e+3" passes; "1.", ".5" and "+1" fail.
bool IsNumberText(std::string_view t) {
  std::size_t i = 0;
  auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  if (i < t.size() && t[i] == '-') ++i;
  if (!digit(i)) return false;
  // A leading zero must stand alone: for "01" the scan stops at index 1, and the final length
  // check fails it.
  if (t[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == t.size();
}

namespace {

Error simdError(simdjson::error_code code) {
  return NewError(std::string("invalid JSON: ") + simdjson::error_message(code));
}

// The top-level object's members in document order, repeats kept, when asked for.
using OrderedMembers = std::vector<std::pair<std::string, Value>>;

template <class V>
Result<Value> convert(V& v, int depth, OrderedMembers* ordered = nullptr);

// simdjson's type is told from the first character alone, so each case still has to validate the
// token by reading it.
template <class V>
Result<Value> convertScalar(V& v, od::json_type type) {
  switch (type) {
    case od::json_type::null: {
      bool isNull = false;
      if (auto err = v.is_null().get(isNull); err || !isNull) return Fail(simdError(simdjson::N_ATOM_ERROR));
      return Value();
    }
    case od::json_type::boolean: {
      bool b = false;
      if (auto err = v.get_bool().get(b)) return Fail(simdError(err));
      return Value::Boolean(b);
    }
    case od::json_type::number: {
      std::string_view raw;
      // For a document the raw token comes wrapped in a result that may hold an error; for a
      // nested value it is a plain view.
      if constexpr (std::is_same_v<V, od::document>) {
        if (auto err = v.raw_json_token().get(raw)) return Fail(simdError(err));
      } else {
        raw = v.raw_json_token();
      }
      // The raw token can carry the white space that follows it, which IsNumberText would reject.
      // Keeping the text, not a double, preserves long integers and spellings such as 1.10.
      raw = TrimSpace(raw);
      if (!IsNumberText(raw)) return Fail(simdError(simdjson::NUMBER_ERROR));
      return Value::NumberText(std::string(raw));
    }
    case od::json_type::string: {
      std::string_view s;
      if (auto err = v.get_string().get(s)) return Fail(simdError(err));
      return Value::Str(std::string(s));
    }
    default:
      return Fail(simdError(simdjson::INCORRECT_TYPE));
  }
}

template <class V>
Result<Value> convert(V& v, int depth, OrderedMembers* ordered) {
  // Bounds the recursion, and so the stack. The top-level value has depth 0, so 513 nested arrays
  // are accepted and a 514th fails.
  if (depth > 512) return Fail(simdError(simdjson::DEPTH_ERROR));
  od::json_type type;
  if (auto err = v.type().get(type)) return Fail(simdError(err));
  if (type == od::json_type::object) {
    od::object obj;
    if (auto err = v.get_object().get(obj)) return Fail(simdError(err));
    Value::Object members;
    for (auto field : obj) {
      std::string_view key;
      if (auto err = field.unescaped_key().get(key)) return Fail(simdError(err));
      std::string k(key);
      od::value fv;
      if (auto err = field.value().get(fv)) return Fail(simdError(err));
      auto member = convert(fv, depth + 1);
      if (!member) return member;
      // Nested calls get no list, so only top-level members are recorded. This copy must come
      // before the next line moves k and the member away. For {"a":1,"a":2} the list holds both,
      // the map just 2.
      if (ordered != nullptr) ordered->emplace_back(k, *member);
      members.insert_or_assign(std::move(k), std::move(*member));
    }
    return Value::Obj(std::move(members));
  }
  if (type == od::json_type::array) {
    od::array arr;
    if (auto err = v.get_array().get(arr)) return Fail(simdError(err));
    Value::Array items;
    for (auto element : arr) {
      od::value ev;
      if (auto err = element.get(ev)) return Fail(simdError(err));
      auto item = convert(ev, depth + 1);
      if (!item) return item;
      items.push_back(std::move(*item));
    }
    return Value::Arr(std::move(items));
  }
  return convertScalar(v, type);
}

}  // namespace

// Only brackets and strings are tracked; the parser validates the prefix afterwards.
std::size_t FirstValueLength(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  if (i == t.size()) return i;
  if (t[i] != '{' && t[i] != '[' && t[i] != '"') {
    while (i < t.size() && std::string_view(" \t\n\r,]}[{\"").find(t[i]) == std::string_view::npos) ++i;
    return i;
  }
  int depth = 0;
  bool inString = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string. A backslash at
      // the very end just ends the loop.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return i + 1;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // The text starts with a bracket if this is reached, so depth is at least 1 before the
      // decrement. Bracket kinds are not matched: "[}" gives 2 and is left for the parser to
      // reject.
      if (--depth == 0) return i + 1;
    }
  }
  return t.size();
}

namespace {

Result<Value> parse(std::string_view text, ParseOptions options, OrderedMembers* ordered) {
  if (TrimSpace(text).empty()) return Fail(NewError("unexpected end of JSON input"));
  std::string_view rest;
  if (options.allowTrailing) {
    text = text.substr(0, FirstValueLength(text));
  } else {
    // What follows the value is set aside, not parsed, so that it can be reported after the value
    // itself has proved valid.
    auto n = FirstValueLength(text);
    rest = TrimSpace(text.substr(n));
    text = text.substr(0, n);
  }
  // simdjson reads past the end of its input, so the text is copied into a buffer with padding.
  // The buffer and the parser must both outlive doc.
  simdjson::padded_string padded(text);
  od::parser parser;
  od::document doc;
  if (auto err = parser.iterate(padded).get(doc)) return Fail(simdError(err));
  auto value = convert(doc, 0, ordered);
  // Only a value that parsed can have content after it: garbage at the start is the value's own
  // error, not a trailing one.
  if (value && !rest.empty()) return Fail(NewError("invalid JSON: unexpected content after the top-level value"));
  return value;
}

}  // namespace

Result<Value> Parse(std::string_view text, ParseOptions options) { return parse(text, options, nullptr); }

Result<Document> ParseDocument(std::string_view text) {
  Document doc;
  // The members are filled in during the parse, and stay empty when the top-level value is not an
  // object. On failure the partly filled list is dropped with doc.
  auto value = parse(text, {}, &doc.members);
  if (!value) return Fail(value.error());
  doc.value = std::move(*value);
  return doc;
}

}  // namespace platform::json
