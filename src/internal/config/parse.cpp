#include <fmt/format.h>

#include "internal/config/config.h"
#include "platform/json/value.h"
#include "platform/strings.h"

namespace qel::config {

namespace {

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
  // The whole document is checked first, members this record ignores included.
  auto doc = platform::json::ParseDocument(bytes);
  if (!doc) return {{}, doc.error()};
  using Kind = platform::json::Value::Kind;
  Kind type = doc->value.kind();
  if (type == Kind::Null) return {};
  if (type != Kind::Object) {
    return {{},
            platform::NewError(
                fmt::format("cannot decode {} into the configuration record", platform::json::KindName(type)))};
  }
  // Members in document order, repeats included: the last spelling of a field wins, and the
  // first ill-typed one is the one reported.
  Config decoded;
  platform::Error typeError;
  for (const auto& [name, value] : doc->members) {
    std::string* target = fieldFor(decoded, name);
    if (target == nullptr || value.IsNull()) continue;
    if (value.kind() == Kind::String) {
      *target = value.Text();
    } else if (!typeError) {
      typeError = platform::NewError(fmt::format("cannot decode {} into the text field {}",
                                                 platform::json::KindName(value.kind()), platform::Quote(name)));
    }
  }
  return {decoded, typeError};
}

}  // namespace qel::config
