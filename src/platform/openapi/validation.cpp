/*
 * Builds the errors for failed value checks, each carrying a structured payload beside its text.
 * The constructors for single values format a message and share one helper; a composite wraps a
 * list of such errors. WithPrefix takes an error apart by its payload and rebuilds it through the
 * same helpers, which keeps text and payload in step.
 */
#include "platform/openapi/validation.h"

#include <fmt/format.h>

#include "platform/strings.h"

namespace platform::openapi {

namespace {

Error failure(std::string name, std::string_view in, std::string message) {
  // Copied before message is moved into the payload; both must hold the same words, since
  // WithPrefix rebuilds the text from the payload.
  std::string text = message;
  return NewErrorWithPayload(std::move(text), ValidationFailure{std::move(name), std::string(in), std::move(message)});
}

Error composite(std::string message, std::vector<Error> failures) {
  std::string text = message;
  if (!failures.empty()) {
    text += ':';
    for (const Error& e : failures) {
      text += '\n';
      text += e.Text();
    }
  }
  return NewErrorWithPayload(std::move(text), CompositeFailure{std::move(message), std::move(failures)});
}

}  // namespace

Error Required(std::string_view name, std::string_view in) {
  return failure(std::string(name), in, fmt::format("{} in {} is required", name, in));
}

Error InvalidFormat(std::string_view name, std::string_view in, std::string_view format, std::string_view value) {
  return failure(std::string(name), in, fmt::format("{} in {} must be of type {}: {}", name, in, format, Quote(value)));
}

Error NotInEnum(std::string_view name, std::string_view in, std::span<const std::string_view> allowed) {
  return failure(std::string(name), in,
                 fmt::format("{} in {} should be one of [{}]", name, in, fmt::join(allowed, " ")));
}

Error CompositeValidationError(std::vector<Error> failures) {
  // No collected failures means success, so a caller can pass its list without testing it first.
  if (failures.empty()) return {};
  return composite("validation failure list", std::move(failures));
}

Error WithPrefix(const Error& err, std::string_view prefix) {
  if (!err || prefix.empty()) return err;
  if (const auto* v = err.Payload<ValidationFailure>()) {
    // An unnamed failure's message starts with " in body ...", so prefix "items" gives "items in
    // body is required". A named "id" takes the dot below and becomes "items.id in body is
    // required".
    if (v->name.empty()) return failure(std::string(prefix), v->in, fmt::format("{}{}", prefix, v->message));
    return failure(fmt::format("{}.{}", prefix, v->name), v->in, fmt::format("{}.{}", prefix, v->message));
  }
  if (const auto* c = err.Payload<CompositeFailure>()) {
    std::vector<Error> prefixed;
    prefixed.reserve(c->failures.size());
    for (const Error& e : c->failures) prefixed.push_back(WithPrefix(e, prefix));
    return composite(c->message, std::move(prefixed));
  }
  return err;
}

}  // namespace platform::openapi
