// Fuzzes the reader of free-form answers: a value it accepts writes back to a text that reads as
// the same value, numbers' texts included.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/openapi/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = platform::openapi::DecodeFreeForm(text, {.allowTrailing = true, .emptyIsNull = true});
  if (!value) return 0;
  std::string written = platform::openapi::ToJSON(*value);
  auto again = platform::openapi::DecodeFreeForm(written);
  if (!again || !(*again == *value)) std::abort();
  return 0;
}
