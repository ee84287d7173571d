#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/openapi/formats.h"
#include "platform/openapi/validation.h"

namespace platform::openapi {

// A string enumeration. E derives from Enum<E> and lists its allowed values, in order, in
// `static constexpr std::array<std::string_view, N> kValues`. Any text can be held (a service
// may send a value this client does not know); Validate tells whether it is one of them.
template <class E>
class Enum {
 public:
  Enum() = default;
  explicit Enum(std::string value) : value_(std::move(value)) {}

  const std::string& Value() const { return value_; }

  // Fails with " in body should be one of [A B]" (an unnamed failure, so that the field
  // holding the value puts its name in front) unless the value is one of kValues; compared
  // case-sensitively.
  Error Validate(const Formats* formats = nullptr) const {
    (void)formats;
    if (std::ranges::find(E::kValues, std::string_view(value_)) != E::kValues.end()) return {};
    return NotInEnum("", "body", E::kValues);
  }

  // Nothing to check against a context.
  template <class Context>
  Error ContextValidate(const Context&, const Formats* formats = nullptr) const {
    (void)formats;
    return {};
  }

  // A new reference to a copy of the value.
  std::shared_ptr<E> Pointer() const { return std::make_shared<E>(static_cast<const E&>(*this)); }

  friend bool operator==(const Enum& a, const Enum& b) { return a.value_ == b.value_; }

 private:
  std::string value_;
};

template <class T>
concept EnumType = std::derived_from<T, Enum<T>>;

}  // namespace platform::openapi
