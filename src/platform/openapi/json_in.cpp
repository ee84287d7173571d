/*
 * Turns the JSON value under a simdjson on-demand cursor into a C++ scalar, a table-described
 * record, or a series of callbacks. The readers fetch the cursor through JsonInAccess and check
 * the value's kind before converting it, so a null ends in success with nothing written and a
 * wrong kind ends in an error. Strings and date-times try a short path first and hand whatever it
 * declines to a general one. Records, arrays and maps open their container and pass its contents
 * on with the nesting depth and the shared decode scope.
 */
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/json/value.h"
#include "platform/openapi/date_time.h"
#include "platform/openapi/ondemand_reader.h"

namespace platform::openapi {

using namespace decoding;

namespace {

// Parses into 64 bits whatever the target width, then applies min and max, so 3000000000 read as a
// 32-bit integer parses well but is reported as not fitting.
Error readInteger(od::value& v, std::int64_t min, std::int64_t max, std::string_view what, std::int64_t& out) {
  auto isNumber = present(v, od::json_type::number, what);
  // A false result without an error means null: success, with out untouched.
  if (!isNumber || !*isNumber) return isNumber ? Error{} : isNumber.error();
  std::string_view text = numberText(v);
  // The JSON grammar is checked first because from_chars is laxer: it would take 007 as 7.
  if (!json::IsNumberText(text)) return invalid(simdjson::NUMBER_ERROR);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // For 1.5 or 1e3 from_chars stops after the 1 without an error, so falling short of the text's
  // end is what marks a number as not an integer.
  bool integral = end == text.data() + text.size();
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && integral && (n < min || n > max))) {
    return problem(fmt::format("the number {} does not fit in {}", text, what));
  }
  if (ec != std::errc() || !integral) return problem(fmt::format("expected {}, got the number {}", what, text));
  out = n;
  return {};
}

// The readers' general cases stand apart from their fast paths (a plain string, in the usual
// form for a date-time), so that those stay short and need no registers saved.

// A string value with escapes, null (which leaves out as it is) or a value of another kind.
[[gnu::noinline]] Error readOtherString(od::value& v, std::string& out) {
  auto isString = present(v, od::json_type::string, "a string");
  if (!isString || !*isString) return isString ? Error{} : isString.error();
  std::string_view s;
  if (auto code = v.get_string().get(s)) return invalid(code);
  // The unescaped text lies in the parser's own buffer, so it is copied out.
  out.assign(s.data(), s.size());
  return {};
}

// A date-time value in any form but the usual one without escapes.
[[gnu::noinline]] Error readOtherDateTime(od::value& v, DateTime& out) {
  std::string_view s;
  // Asked again because ReadDateTime comes here both for strings that are not plain and for plain
  // ones that ParseUsualDateTime declined.
  if (auto plain = plainString(v)) {
    s = *plain;
  } else {
    auto isString = present(v, od::json_type::string, "a date-time string");
    if (!isString || !*isString) return isString ? Error{} : isString.error();
    if (auto code = v.get_string().get(s)) return invalid(code);
  }
  auto parsed = ParseDateTime(s);
  if (!parsed) return problem(parsed.error().Text());
  out = *parsed;
  return {};
}

}  // namespace

namespace decoding {

// True leaves v unread for the caller to convert; false means a null was found and already
// consumed, so the caller must not read v again.
Result<bool> presentOtherwise(od::value& v, od::json_type want, std::string_view what) {
  auto kind = kindOf(v);
  if (!kind) return Fail(kind.error());
  if (*kind == want) return true;
  if (*kind != od::json_type::null) return Fail(wrongKind(what, *kind));
  if (Error err = consumeNull(v)) return Fail(err);
  return false;
}

}  // namespace decoding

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
    setPlain(out, *plain);
    return {};
  }
  return readOtherString(v, out);
}

Error JsonIn::ReadInt32(std::int32_t& out) {
  // Starts from the current value because readInteger reports null as success without setting n:
  // with out at 7, a null writes 7 back.
  std::int64_t n = out;
  Error err = readInteger(JsonInAccess::Value(*this), INT32_MIN, INT32_MAX, "a 32-bit integer", n);
  if (!err) out = static_cast<std::int32_t>(n);
  return err;
}

Error JsonIn::ReadInt64(std::int64_t& out) {
  // These limits exclude no 64-bit value; a larger number is caught by from_chars reporting out of
  // range.
  return readInteger(JsonInAccess::Value(*this), INT64_MIN, INT64_MAX, "a 64-bit integer", out);
}

Error JsonIn::ReadBool(bool& out) {
  od::value& v = JsonInAccess::Value(*this);
  auto isBool = present(v, od::json_type::boolean, "a boolean");
  if (!isBool || !*isBool) return isBool ? Error{} : isBool.error();
  if (auto code = v.get_bool().get(out)) return invalid(code);
  return {};
}

Error JsonIn::ReadDateTime(DateTime& out) {
  od::value& v = JsonInAccess::Value(*this);
  // A plain string in another form is no failure yet; it falls through to the general reader,
  // which decides.
  if (auto plain = plainString(v)) {
    if (auto usual = ParseUsualDateTime(*plain)) {
      out = *usual;
      return {};
    }
  }
  return readOtherDateTime(v, out);
}

Error JsonIn::ReadRecord(void* record, const TableOps& table) {
  od::value& v = JsonInAccess::Value(*this);
  auto isObject = present(v, od::json_type::object, "an object");
  if (!isObject || !*isObject) return isObject ? Error{} : isObject.error();
  od::object obj;
  if (auto code = v.get_object().get(obj)) return invalid(code);
  // Passes this value's own depth, whereas readItems and readMembers add the level themselves.
  return readFields(obj, record, table, depth_, *scope_);
}

Error JsonIn::readNewRecord(const TableOps& table, void* fn, void* (*make)(void*)) {
  od::value& v = JsonInAccess::Value(*this);
  auto isObject = present(v, od::json_type::object, "an object");
  if (!isObject || !*isObject) return isObject ? Error{} : isObject.error();
  od::object obj;
  if (auto code = v.get_object().get(obj)) return invalid(code);
  // The record is made here, once the value is known to be an object, so null or a wrong kind
  // never calls make. A failure in a field comes after that and leaves the new record partly
  // filled.
  return readFields(obj, make(fn), table, depth_, *scope_);
}

Error JsonIn::readItems(void* fn, Error (*call)(void*, JsonIn&)) {
  od::value& v = JsonInAccess::Value(*this);
  auto isArray = present(v, od::json_type::array, "an array");
  if (!isArray || !*isArray) return isArray ? Error{} : isArray.error();
  od::array arr;
  if (auto code = v.get_array().get(arr)) return invalid(code);
  int depth = depth_ + 1;
  // Checked before the first element is visited, so an array too deep fails even when it is empty.
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  return forEachItem(arr, [&](od::value& item) {
    // Each element gets a reader that lives for one call, so the callback must not keep a
    // reference to it. The scope is shared, which puts nested records in the same arena.
    JsonIn in = JsonInAccess::Blank(*scope_);
    JsonInAccess::Set(in, item, depth);
    return call(fn, in);
  });
}

Error JsonIn::readMembers(void* fn, Error (*call)(void*, std::string_view, JsonIn&)) {
  od::value& v = JsonInAccess::Value(*this);
  auto isObject = present(v, od::json_type::object, "an object");
  if (!isObject || !*isObject) return isObject ? Error{} : isObject.error();
  od::object obj;
  if (auto code = v.get_object().get(obj)) return invalid(code);
  int depth = depth_ + 1;
  // The same limit as for arrays, since an object read by members also adds one level.
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  return forEachMember(obj, [&](std::string_view key, od::value& value) {
    JsonIn in = JsonInAccess::Blank(*scope_);
    JsonInAccess::Set(in, value, depth);
    // An error from the callback is returned to forEachMember as the outcome of this member.
    return call(fn, key, in);
  });
}

}  // namespace platform::openapi
