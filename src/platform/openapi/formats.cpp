/*
 * Looks up string formats by name in a map from name to check function; callers share one built-in
 * registry or fill their own.
 */
#include "platform/openapi/formats.h"

#include "platform/openapi/date_time.h"

namespace platform::openapi {

const Formats& Formats::Default() {
  // Built on the first call and const afterwards, so concurrent readers need no lock.
  static const Formats kDefault = [] {
    Formats f;
    f.Add("date-time", &IsDateTime);
    return f;
  }();
  return kDefault;
}

void Formats::Add(std::string name, Validator validator) { validators_.insert_or_assign(std::move(name), validator); }

bool Formats::Contains(std::string_view name) const { return validators_.find(name) != validators_.end(); }

bool Formats::Validates(std::string_view name, std::string_view text) const {
  auto it = validators_.find(name);
  return it != validators_.end() && it->second(text);
}

}  // namespace platform::openapi
