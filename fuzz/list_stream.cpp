// Fuzzes the list stream against the whole decoder: for any text, fed whole, byte by byte and
// in uneven pieces, the stream must decode as DecodeDocument decodes the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/models/list_stream_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Byte by byte is slow for long texts, and long texts find nothing short ones do not.
  if (size == 0 || size > 4096) return 0;
  // The first byte picks the options and the uneven cutting; the rest is the text.
  const std::uint8_t knobs = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const platform::openapi::DecodeOptions options{
      .allowTrailing = (knobs & 1) != 0, .emptyIsNull = (knobs & 2) != 0, .paddedInput = (knobs & 4) != 0};
  const std::size_t step = 2 + (knobs >> 3);
  const std::vector<std::vector<std::size_t>> cuttings = {{0}, {1}, {step, 1, step * 3}};
  const std::string whole = qel::testing::WholeOutcome<qel::testing::SecretsPage>(text, options);
  for (const auto& cutting : cuttings) {
    const std::string stream = qel::testing::StreamOutcome<qel::testing::SecretsPage>(text, cutting, options);
    if (!qel::testing::SameOutcome(text, options, whole, stream, "SecretsPage")) std::abort();
  }
  return 0;
}
