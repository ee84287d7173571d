#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/openapi/model.h"

namespace qel::fuzz {

// Decodes text as R; whatever decodes must write back to a text that decodes again to the same
// text, and validating it must not fail in other ways than by reporting failures.
template <class R>
void RoundTrip(std::string_view text) {
  R first;
  if (platform::openapi::DecodeInto(text, first, {.allowTrailing = true})) return;
  std::string written = platform::openapi::ToJSON(first);
  auto second = platform::openapi::Decode<R>(written);
  if (!second || platform::openapi::ToJSON(*second) != written) std::abort();
  (void)platform::openapi::Validate(first);
  struct Background {};
  if (platform::openapi::ContextValidate(first, Background{})) std::abort();
  (void)platform::openapi::DebugString(first);
  R replaced;
  if (platform::openapi::UnmarshalBinary(replaced, written) || platform::openapi::ToJSON(replaced) != written)
    std::abort();
}

using Decoder = void (*)(std::string_view);

// The first byte picks the record type, the rest is the document.
inline void Dispatch(std::span<const Decoder> decoders, const std::uint8_t* data, std::size_t size) {
  if (size == 0 || decoders.empty()) return;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  decoders[data[0] % decoders.size()](text);
}

// A fuzz target's whole work over a list of record types: the first byte picks the type, the
// rest is the document round-tripped as that type. The order of the list is the corpus's meaning
// of that byte, so a type is added at the end.
template <class... Records>
int RoundTripOneOf(const std::uint8_t* data, std::size_t size) {
  static constexpr Decoder kDecoders[] = {RoundTrip<Records>...};
  Dispatch(kDecoders, data, size);
  return 0;
}

}  // namespace qel::fuzz
