// Fuzzes the date-time reader: whatever it accepts must write back to a text that reads as the
// same value cut to milliseconds, in the same offset.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/openapi/date_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::openapi;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ParseDateTime(text);
  if (IsDateTime(text) != (parsed.has_value() && !text.empty())) std::abort();
  if (!parsed) return 0;
  std::string written = FormatDateTime(*parsed);
  auto again = ParseDateTime(written);
  if (!again) std::abort();
  DateTime truncated =
      DateTime::FromUnix(parsed->UnixSeconds(), parsed->Nanos() / 1'000'000 * 1'000'000, parsed->OffsetSeconds());
  if (!(*again == truncated) || FormatDateTime(*again) != written) std::abort();
  return 0;
}
