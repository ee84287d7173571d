// The one place that reads JSON records with simdjson. The on-demand parser is used because
// it touches less memory than the DOM (no tape of the whole document) and reads numbers'
// exact text where an integer has to be checked.
#include <fmt/format.h>
#include <simdjson.h>

#include <charconv>
#include <new>
#include <optional>

#include "platform/json/value.h"
#include "platform/openapi/date_time.h"
#include "platform/openapi/json_in.h"
#include "platform/openapi/table.h"
#include "platform/strings.h"

namespace platform::openapi {

namespace od = simdjson::ondemand;

static_assert(kInputPadding == simdjson::SIMDJSON_PADDING);
static_assert(std::is_trivially_copyable_v<od::value> && std::is_trivially_destructible_v<od::value>);

namespace {

// Deeper than any record; bounds the walk over values that no field takes.
constexpr int kMaxDepth = 512;

// Payload of a decoding failure while it travels up: where it happened and what it was.
struct DecodeProblem {
  std::string path;
  std::string problem;
};

Error problem(std::string text) {
  std::string copy = text;
  return NewErrorWithPayload(std::move(copy), DecodeProblem{"", std::move(text)});
}

Error invalid(simdjson::error_code code) {
  return problem(fmt::format("invalid JSON: {}", simdjson::error_message(code)));
}

std::string_view kindName(od::json_type type) {
  switch (type) {
    case od::json_type::object: return "an object";
    case od::json_type::array: return "an array";
    case od::json_type::number: return "a number";
    case od::json_type::string: return "a string";
    case od::json_type::boolean: return "a boolean";
    case od::json_type::null: return "null";
  }
  return "a value";
}

Error wrongKind(std::string_view expected, od::json_type got) {
  return problem(fmt::format("expected {}, got {}", expected, kindName(got)));
}

Error atPath(const Error& err, std::string_view segment) {
  const auto* inner = err.Payload<DecodeProblem>();
  DecodeProblem outer{std::string(segment), inner ? inner->problem : err.Text()};
  if (inner && !inner->path.empty()) {
    outer.path += '.';
    outer.path += inner->path;
  }
  std::string text = fmt::format("{}: {}", outer.path, outer.problem);
  return NewErrorWithPayload(std::move(text), std::move(outer));
}

Result<od::json_type> kindOf(od::value& v) {
  od::json_type type;
  if (auto code = v.type().get(type)) return Fail(invalid(code));
  return type;
}

Error consumeNull(od::value& v) {
  bool isNull = false;
  if (auto code = v.is_null().get(isNull)) return invalid(code);
  return isNull ? Error{} : invalid(simdjson::N_ATOM_ERROR);
}

std::string_view numberText(od::value& v) { return TrimSpace(v.raw_json_token()); }

// Looks key up starting at *next, where the key after the previous one usually is (services
// send keys in the order of the table), and moves *next past the field found.
const FieldOps* findField(const TableOps& table, std::string_view key, std::size_t& next) {
  const std::size_t n = table.fields.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = next + k < n ? next + k : next + k - n;
    const FieldOps& f = table.fields[i];
    if (f.key.size() == key.size() && f.key == key) {
      next = i + 1 < n ? i + 1 : 0;
      return &f;
    }
  }
  return nullptr;
}

Error skipValue(od::value& v, int depth);

// The text of a key as it stands between its quotes, when it holds no escape: it then equals
// the key's value and needs no copy.
std::optional<std::string_view> plainKey(const od::raw_json_string& key) {
  const char* p = key.raw();
  std::size_t n = 0;
  // The indexer has made sure that every string is closed.
  while (p[n] != '"') {
    if (p[n] == '\\') return std::nullopt;
    ++n;
  }
  return std::string_view(p, n);
}

template <class Object, class OnMember>
Error forEachMember(Object& obj, OnMember&& onMember) {
  for (auto member : obj) {
    od::field field;
    if (auto code = std::move(member).get(field)) return invalid(code);
    std::string_view key;
    if (auto plain = plainKey(field.key())) {
      key = *plain;
    } else if (auto code = field.unescaped_key().get(key)) {
      return invalid(code);
    }
    if (Error err = onMember(key, field.value())) return atPath(err, key);
  }
  return {};
}

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The contents of a string value that holds no escape, read from the input without copying;
// nothing when the value is no string or holds escapes. The value stays unread.
std::optional<std::string_view> plainString(od::value& v) {
  // The token runs to the next structural character, so only white space can follow the quote.
  std::string_view token = v.raw_json_token();
  if (token.empty() || token.front() != '"') return std::nullopt;
  std::size_t end = token.size();
  while (end > 1 && isJsonSpace(token[end - 1])) --end;
  if (end < 2 || token[end - 1] != '"') return std::nullopt;
  std::string_view contents = token.substr(1, end - 2);
  if (contents.find('\\') != std::string_view::npos) return std::nullopt;
  return contents;
}

template <class OnItem>
Error forEachItem(od::array& arr, OnItem&& onItem) {
  std::size_t index = 0;
  for (auto element : arr) {
    od::value item;
    if (auto code = element.get(item)) return invalid(code);
    if (Error err = onItem(item)) return atPath(err, std::to_string(index));
    ++index;
  }
  return {};
}

// Consumes a value that no field takes, so that malformed content fails as anywhere else.
Error skipValue(od::value& v, int depth) {
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  switch (*kind) {
    case od::json_type::object: {
      od::object obj;
      if (auto code = v.get_object().get(obj)) return invalid(code);
      return forEachMember(obj, [depth](std::string_view, od::value& m) { return skipValue(m, depth + 1); });
    }
    case od::json_type::array: {
      od::array arr;
      if (auto code = v.get_array().get(arr)) return invalid(code);
      return forEachItem(arr, [depth](od::value& item) { return skipValue(item, depth + 1); });
    }
    case od::json_type::string: {
      std::string_view s;
      if (auto code = v.get_string().get(s)) return invalid(code);
      return {};
    }
    case od::json_type::number:
      return json::IsNumberText(numberText(v)) ? Error{} : invalid(simdjson::NUMBER_ERROR);
    case od::json_type::boolean: {
      bool b = false;
      if (auto code = v.get_bool().get(b)) return invalid(code);
      return {};
    }
    case od::json_type::null: return consumeNull(v);
  }
  return {};
}

}  // namespace

// Builds JsonIn values around the parser's cursors.
struct JsonInAccess {
  static JsonIn Blank() { return JsonIn(); }
  static void Set(JsonIn& in, const od::value& v, int depth) {
    static_assert(sizeof(od::value) <= sizeof(in.value_) && alignof(od::value) <= alignof(JsonIn));
    ::new (static_cast<void*>(in.value_)) od::value(v);
    in.depth_ = depth;
  }
  static od::value& Value(JsonIn& in) { return *std::launder(reinterpret_cast<od::value*>(in.value_)); }
  static int Depth(const JsonIn& in) { return in.depth_; }
};

namespace {

Error readFields(od::object& obj, void* record, const TableOps& table, int depth) {
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  std::size_t next = 0;
  return forEachMember(obj, [&](std::string_view key, od::value& value) {
    const FieldOps* f = findField(table, key, next);
    if (!f) return skipValue(value, depth + 1);
    JsonIn in = JsonInAccess::Blank();
    JsonInAccess::Set(in, value, depth + 1);
    return f->decode(record, in);
  });
}

Error readInteger(od::value& v, std::int64_t min, std::int64_t max, std::string_view what, std::int64_t& out) {
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind == od::json_type::null) return consumeNull(v);
  if (*kind != od::json_type::number) return wrongKind(what, *kind);
  std::string_view text = numberText(v);
  if (!json::IsNumberText(text)) return invalid(simdjson::NUMBER_ERROR);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  bool integral = end == text.data() + text.size();
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && integral && (n < min || n > max))) {
    return problem(fmt::format("the number {} does not fit in {}", text, what));
  }
  if (ec != std::errc() || !integral) return problem(fmt::format("expected {}, got the number {}", what, text));
  out = n;
  return {};
}

}  // namespace

Result<bool> JsonIn::TakeNull() {
  od::value& v = JsonInAccess::Value(*this);
  auto kind = kindOf(v);
  if (!kind) return Fail(kind.error());
  if (*kind != od::json_type::null) return false;
  if (Error err = consumeNull(v)) return Fail(err);
  return true;
}

Error JsonIn::ReadString(std::string& out) {
  od::value& v = JsonInAccess::Value(*this);
  if (auto plain = plainString(v)) {
    out.assign(plain->data(), plain->size());
    return {};
  }
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind == od::json_type::null) return consumeNull(v);
  if (*kind != od::json_type::string) return wrongKind("a string", *kind);
  std::string_view s;
  if (auto code = v.get_string().get(s)) return invalid(code);
  out.assign(s.data(), s.size());
  return {};
}

Error JsonIn::ReadInt32(std::int32_t& out) {
  std::int64_t n = out;
  Error err = readInteger(JsonInAccess::Value(*this), INT32_MIN, INT32_MAX, "a 32-bit integer", n);
  if (!err) out = static_cast<std::int32_t>(n);
  return err;
}

Error JsonIn::ReadInt64(std::int64_t& out) {
  return readInteger(JsonInAccess::Value(*this), INT64_MIN, INT64_MAX, "a 64-bit integer", out);
}

Error JsonIn::ReadBool(bool& out) {
  od::value& v = JsonInAccess::Value(*this);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind == od::json_type::null) return consumeNull(v);
  if (*kind != od::json_type::boolean) return wrongKind("a boolean", *kind);
  if (auto code = v.get_bool().get(out)) return invalid(code);
  return {};
}

Error JsonIn::ReadDateTime(DateTime& out) {
  od::value& v = JsonInAccess::Value(*this);
  std::string_view s;
  if (auto plain = plainString(v)) {
    s = *plain;
  } else {
    auto kind = kindOf(v);
    if (!kind) return kind.error();
    if (*kind == od::json_type::null) return consumeNull(v);
    if (*kind != od::json_type::string) return wrongKind("a date-time string", *kind);
    if (auto code = v.get_string().get(s)) return invalid(code);
  }
  auto parsed = ParseDateTime(s);
  if (!parsed) return problem(parsed.error().Text());
  out = *parsed;
  return {};
}

Error JsonIn::ReadRecord(void* record, const TableOps& table) {
  od::value& v = JsonInAccess::Value(*this);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind == od::json_type::null) return consumeNull(v);
  if (*kind != od::json_type::object) return wrongKind("an object", *kind);
  od::object obj;
  if (auto code = v.get_object().get(obj)) return invalid(code);
  return readFields(obj, record, table, depth_);
}

Error JsonIn::readItems(void* fn, Error (*call)(void*, JsonIn&)) {
  od::value& v = JsonInAccess::Value(*this);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind != od::json_type::array) return wrongKind("an array", *kind);
  od::array arr;
  if (auto code = v.get_array().get(arr)) return invalid(code);
  int depth = depth_ + 1;
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  return forEachItem(arr, [&](od::value& item) {
    JsonIn in = JsonInAccess::Blank();
    JsonInAccess::Set(in, item, depth);
    return call(fn, in);
  });
}

Error JsonIn::readMembers(void* fn, Error (*call)(void*, std::string_view, JsonIn&)) {
  od::value& v = JsonInAccess::Value(*this);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind != od::json_type::object) return wrongKind("an object", *kind);
  od::object obj;
  if (auto code = v.get_object().get(obj)) return invalid(code);
  int depth = depth_ + 1;
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  return forEachMember(obj, [&](std::string_view key, od::value& value) {
    JsonIn in = JsonInAccess::Blank();
    JsonInAccess::Set(in, value, depth);
    return call(fn, key, in);
  });
}

namespace {

// Parses text (which must be padded as the options say) and decodes its first value into the
// record; reports through trailing whether tokens follow that value.
Error decodeValue(std::string_view text, void* record, const TableOps& table, bool padded, bool& trailing) {
  od::parser parser;
  od::document doc;
  simdjson::padded_string copy;
  simdjson::error_code code;
  if (padded) {
    code = parser.iterate(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING).get(doc);
  } else {
    copy = simdjson::padded_string(text);
    code = parser.iterate(copy).get(doc);
  }
  if (code) return invalid(code);
  od::json_type type;
  if (auto c = doc.type().get(type)) return invalid(c);
  if (type == od::json_type::null) {
    bool isNull = false;
    if (auto c = doc.is_null().get(isNull)) return invalid(c);
    if (!isNull) return invalid(simdjson::N_ATOM_ERROR);
  } else if (type == od::json_type::object) {
    od::object obj;
    if (auto c = doc.get_object().get(obj)) return invalid(c);
    if (Error err = readFields(obj, record, table, 1)) return err;
  } else {
    return wrongKind("an object", type);
  }
  const char* next = nullptr;
  trailing = doc.current_location().get(next) == simdjson::SUCCESS;
  return {};
}

Error decodeText(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options) {
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return options.emptyIsNull ? Error{} : problem("unexpected end of JSON input");
  const Error unexpected = problem("invalid JSON: unexpected content after the top-level value");
  bool trailing = false;
  // The parser takes an object only when the text ends with its closing brace, which is the
  // usual case: then the whole text is parsed at once.
  if (trimmed.back() == '}') {
    Error err = decodeValue(text, record, table, options.paddedInput, trailing);
    if (!err) return trailing && !options.allowTrailing ? unexpected : Error{};
    if (!options.allowTrailing) return err;
  }
  // Something follows the first value, or the text is no object: cut the first value out.
  std::size_t length = json::FirstValueLength(text);
  if (!options.allowTrailing && !TrimSpace(text.substr(length)).empty()) return unexpected;
  // A prefix of a padded text is padded too: the rest of the text follows it.
  return decodeValue(text.substr(0, length), record, table, options.paddedInput, trailing);
}

}  // namespace

Error DecodeDocument(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options) {
  Error err = decodeText(text, record, table, options);
  if (!err) return {};
  const auto* p = err.Payload<DecodeProblem>();
  std::string where = p && !p->path.empty() ? p->path + ": " : "";
  return NewError(fmt::format("failed to decode {}: {}{}", table.name, where, p ? p->problem : err.Text()));
}

}  // namespace platform::openapi
