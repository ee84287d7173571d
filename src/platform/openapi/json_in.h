#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/error.h"
#include "platform/openapi/record_arena.h"

namespace platform::openapi {

class DateTime;
struct TableOps;

// How a document is read.
struct DecodeOptions {
  // Read only the first JSON value and ignore what follows it (a response body).
  bool allowTrailing = false;
  // An empty or blank text decodes as null, leaving the record empty, instead of failing.
  bool emptyIsNull = false;
  // The caller promises kInputPadding readable bytes after the text, which saves a copy.
  bool paddedInput = false;
};

// Bytes a padded input must have readable past its end.
inline constexpr std::size_t kInputPadding = 64;

// Decodes a JSON document into the record that table describes: an object fills its fields,
// null leaves it as it is, anything else fails. Keys are matched exactly, unknown keys are
// checked for well-formedness and ignored, a repeated key's last value wins. Failures name
// the record and the path of the value: "failed to decode T: apps.2.name: expected a string,
// got a number".
Error DecodeDocument(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options);

// One JSON value of a document being decoded. Each value is read once, by one of the calls
// below; a value of the wrong JSON kind fails with a message naming what was expected.
class JsonIn {
 public:
  JsonIn(const JsonIn&) = delete;
  JsonIn& operator=(const JsonIn&) = delete;

  // Consumes a null and answers true; answers false, consuming nothing, for any other value.
  Result<bool> TakeNull();

  // The scalar readers leave out unchanged when the value is null.
  Error ReadString(std::string& out);
  Error ReadInt32(std::int32_t& out);
  Error ReadInt64(std::int64_t& out);
  Error ReadBool(bool& out);
  Error ReadDateTime(DateTime& out);

  // Decodes an object into the record that table describes; null leaves it as it is.
  Error ReadRecord(void* record, const TableOps& table);
  // For an object, calls make() -> void*, which gives a fresh record, and decodes the object
  // into it; for null, makes nothing.
  template <class F>
  Error ReadNewRecord(const TableOps& table, F&& make) {
    return readNewRecord(table, &make, [](void* f) { return (*static_cast<std::remove_reference_t<F>*>(f))(); });
  }

  // Where the records of this document are made.
  RecordArena& Arena() { return scope_->Arena(); }

  // Calls onItem(JsonIn&) -> Error for each element of an array, in order.
  template <class F>
  Error ReadItems(F&& onItem) {
    return readItems(&onItem,
                     [](void* f, JsonIn& item) { return (*static_cast<std::remove_reference_t<F>*>(f))(item); });
  }

  // Calls onMember(std::string_view key, JsonIn&) -> Error for each member of an object.
  template <class F>
  Error ReadMembers(F&& onMember) {
    return readMembers(&onMember, [](void* f, std::string_view key, JsonIn& value) {
      return (*static_cast<std::remove_reference_t<F>*>(f))(key, value);
    });
  }

 private:
  friend struct JsonInAccess;
  explicit JsonIn(DecodeScope& scope) : scope_(&scope) {}

  Error readNewRecord(const TableOps& table, void* fn, void* (*make)(void*));
  Error readItems(void* fn, Error (*call)(void*, JsonIn&));
  Error readMembers(void* fn, Error (*call)(void*, std::string_view, JsonIn&));

  // The parser's cursor for this value, which its reader owns; its type is private to the
  // decoder.
  void* value_ = nullptr;
  int depth_ = 0;
  DecodeScope* scope_;
};

}  // namespace platform::openapi
