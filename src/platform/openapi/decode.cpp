// The one place that reads JSON records with simdjson. The on-demand parser is used because
// it touches less memory than the DOM (no tape of the whole document) and reads numbers'
// exact text where an integer has to be checked.
#include <fmt/format.h>
#include <simdjson.h>

#include <charconv>
#include <new>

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

const FieldOps* findField(const TableOps& table, std::string_view key) {
  for (const FieldOps& f : table.fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

Error skipValue(od::value& v, int depth);

template <class Object, class OnMember>
Error forEachMember(Object& obj, OnMember&& onMember) {
  for (auto member : obj) {
    std::string_view key;
    if (auto code = member.unescaped_key().get(key)) return invalid(code);
    od::value value;
    if (auto code = member.value().get(value)) return invalid(code);
    if (Error err = onMember(key, value)) return atPath(err, key);
  }
  return {};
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
  return forEachMember(obj, [&](std::string_view key, od::value& value) {
    const FieldOps* f = findField(table, key);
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
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  if (*kind == od::json_type::null) return consumeNull(v);
  if (*kind != od::json_type::string) return wrongKind("a date-time string", *kind);
  std::string_view s;
  if (auto code = v.get_string().get(s)) return invalid(code);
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

Error decodeText(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options) {
  if (TrimSpace(text).empty()) return options.emptyIsNull ? Error{} : problem("unexpected end of JSON input");
  std::size_t length = json::FirstValueLength(text);
  if (!options.allowTrailing && !TrimSpace(text.substr(length)).empty()) {
    return problem("invalid JSON: unexpected content after the top-level value");
  }
  text = text.substr(0, length);
  od::parser parser;
  od::document doc;
  simdjson::padded_string copy;
  simdjson::error_code code;
  if (options.paddedInput) {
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
    return isNull ? Error{} : invalid(simdjson::N_ATOM_ERROR);
  }
  if (type != od::json_type::object) return wrongKind("an object", type);
  od::object obj;
  if (auto c = doc.get_object().get(obj)) return invalid(c);
  return readFields(obj, record, table, 1);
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
