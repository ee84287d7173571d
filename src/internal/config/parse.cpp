// Decoding of the configuration file, kept apart so that only this unit compiles the JSON
// parser's header.
#include <simdjson.h>

#include <fmt/format.h>

#include "internal/config/config.h"
#include "platform/json/value.h"
#include "platform/strings.h"

namespace qel::config {

namespace od = simdjson::ondemand;

namespace {

std::string_view typeName(od::json_type type) {
  switch (type) {
    case od::json_type::array:
      return "array";
    case od::json_type::object:
      return "object";
    case od::json_type::number:
      return "number";
    case od::json_type::string:
      return "string";
    case od::json_type::boolean:
      return "bool";
    case od::json_type::null:
      return "null";
  }
  return "value";
}

platform::Error syntaxError(simdjson::error_code code) {
  return platform::NewError(std::string("invalid JSON: ") + simdjson::error_message(code));
}

// The field a member name selects: an exact match first, else one that differs in case only.
std::string* fieldFor(Config& config, std::string_view key) {
  struct Entry {
    std::string_view name;
    std::string Config::*field;
  };
  static constexpr Entry kFields[] = {{"project_id", &Config::ProjectID},
                                      {"organization_id", &Config::OrganizationID},
                                      {"application_name", &Config::ApplicationName}};
  for (const Entry& e : kFields) {
    if (key == e.name) return &(config.*e.field);
  }
  for (const Entry& e : kFields) {
    if (platform::EqualFold(key, e.name)) return &(config.*e.field);
  }
  return nullptr;
}

}  // namespace

Decoded ParseConfig(std::string_view bytes) {
  Decoded out;
  // The whole document is checked first, members this record ignores included.
  if (auto valid = platform::json::Parse(bytes); !valid) return {{}, valid.error()};
  simdjson::padded_string padded(bytes);
  od::parser parser;
  od::document doc;
  if (auto err = parser.iterate(padded).get(doc)) return {{}, syntaxError(err)};
  od::json_type type;
  if (auto err = doc.type().get(type)) return {{}, syntaxError(err)};
  if (type == od::json_type::null) {
    if (bool isNull = false; doc.is_null().get(isNull) || !isNull) return {{}, syntaxError(simdjson::N_ATOM_ERROR)};
    return out;
  }
  if (type != od::json_type::object) {
    std::string_view raw;
    if (auto err = doc.raw_json_token().get(raw)) return {{}, syntaxError(err)};
    out.err = platform::NewError(fmt::format("cannot decode {} into the configuration record", typeName(type)));
    return out;
  }
  od::object object;
  if (auto err = doc.get_object().get(object)) return {{}, syntaxError(err)};
  Config decoded;
  platform::Error typeError;
  for (auto field : object) {
    std::string_view key;
    od::value value;
    if (auto err = field.unescaped_key().get(key)) return {{}, syntaxError(err)};
    std::string name(key);
    if (auto err = field.value().get(value)) return {{}, syntaxError(err)};
    std::string* target = fieldFor(decoded, name);
    od::json_type valueType;
    if (auto err = value.type().get(valueType)) return {{}, syntaxError(err)};
    if (target != nullptr && valueType == od::json_type::string) {
      std::string_view text;
      if (auto err = value.get_string().get(text)) return {{}, syntaxError(err)};
      *target = std::string(text);
      continue;
    }
    if (target != nullptr && valueType == od::json_type::null) {
      bool isNull = false;
      if (value.is_null().get(isNull) || !isNull) return {{}, syntaxError(simdjson::N_ATOM_ERROR)};
      continue;
    }
    if (target != nullptr && !typeError) {
      typeError = platform::NewError(
          fmt::format("cannot decode {} into the text field {}", typeName(valueType), platform::Quote(name)));
    }
  }
  out.config = decoded;
  out.err = typeError;
  return out;
}

}  // namespace qel::config
