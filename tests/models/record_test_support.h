#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/openapi/model.h"

namespace qel::testing {

// Decodes text as T and writes it back: the record's view of the text.
template <class T>
platform::Result<std::string> Reencode(std::string_view text) {
  auto record = platform::openapi::Decode<T>(text);
  if (!record) return platform::Fail(record.error());
  return platform::openapi::ToJSON(*record);
}

// One row of a round-trip table: a record type, the text read and the text written back.
struct RoundTrip {
  const char* name;
  std::function<platform::Result<std::string>(std::string_view)> reencode;
  const char* in;
  const char* out;
};

// Checks each row: its text reads and is written back as out.
inline void ExpectRoundTrips(std::initializer_list<RoundTrip> rows) {
  for (const RoundTrip& c : rows) {
    auto out = c.reencode(c.in);
    ASSERT_TRUE(out) << c.name << ": " << out.error().Text();
    EXPECT_EQ(*out, c.out) << c.name;
  }
}

}  // namespace qel::testing
