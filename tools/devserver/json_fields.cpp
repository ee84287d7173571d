/*
 * Reads typed fields out of decoded JSON objects, giving the caller a value, an empty result or a
 * FieldError. Lookups go through present, which turns a missing key and null into the same
 * nullptr, so the kind check after it sees real values only. ObjectField and ArrayField return
 * pointers into the object passed in, which must outlive them.
 */
#include "devserver/json_fields.h"

namespace devserver {

using platform::json::Value;

namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view expected, const Value& v) {
  throw FieldError("invalid value for field \"" + std::string(key) + "\": expected " + std::string(expected) +
                   ", got " + std::string(platform::json::KindName(v.kind())));
}

const Value* present(const Value& obj, std::string_view key) {
  const Value* v = obj.Find(key);
  return v == nullptr || v->IsNull() ? nullptr : v;
}

}  // namespace

std::string StringField(const Value& obj, std::string_view key) {
  const Value* v = present(obj, key);
  // An absent field and an empty string look the same to the caller; HasField tells them apart.
  if (v == nullptr) return {};
  if (v->kind() != Value::Kind::String) wrongType(key, "string", *v);
  return v->Text();
}

const Value* ObjectField(const Value& obj, std::string_view key) {
  const Value* v = present(obj, key);
  if (v != nullptr && v->kind() != Value::Kind::Object) wrongType(key, "object", *v);
  return v;
}

const Value::Array* ArrayField(const Value& obj, std::string_view key) {
  const Value* v = present(obj, key);
  if (v == nullptr) return nullptr;
  if (v->kind() != Value::Kind::Array) wrongType(key, "array", *v);
  return &v->Items();
}

std::vector<std::string> StringListField(const Value& obj, std::string_view key) {
  std::vector<std::string> out;
  if (const auto* items = ArrayField(obj, key)) {
    for (const auto& item : *items) {
      // Null counts as absent for the whole field but not for an element: ["a", null] throws, and
      // the message gives the element's kind.
      if (item.kind() != Value::Kind::String) wrongType(key, "array of strings", item);
      out.push_back(item.Text());
    }
  }
  return out;
}

bool HasField(const Value& obj, std::string_view key) { return present(obj, key) != nullptr; }

void RequireObject(const Value& v, std::string_view what) {
  if (v.kind() != Value::Kind::Object) {
    throw FieldError(std::string(what) + " must be a JSON object, got " +
                     std::string(platform::json::KindName(v.kind())));
  }
}

}  // namespace devserver
