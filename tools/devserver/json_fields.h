#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.h"

namespace devserver {

// Thrown by the field readers below for a value of the wrong type. It never leaves this server's
// request handling or seed loading: both turn it into an error value at their edge.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Field readers over a decoded JSON object. A missing key or null gives the empty value; a value
// of another type throws FieldError naming the field.
std::string StringField(const platform::json::Value& obj, std::string_view key);
const platform::json::Value* ObjectField(const platform::json::Value& obj, std::string_view key);
const platform::json::Value::Array* ArrayField(const platform::json::Value& obj, std::string_view key);
std::vector<std::string> StringListField(const platform::json::Value& obj, std::string_view key);
// Whether the key is present with a non-null value.
bool HasField(const platform::json::Value& obj, std::string_view key);

// Throws FieldError unless v is an object; what names it in the message.
void RequireObject(const platform::json::Value& v, std::string_view what);

}  // namespace devserver
