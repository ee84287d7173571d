#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qel::testing {

// Whether got is want exactly, or, when want ends in "…", whether got starts with the rest of
// want and goes on (the cause after a fixed context, whose words a library chooses).
inline ::testing::AssertionResult MatchesText(std::string_view got, std::string_view want) {
  constexpr std::string_view kMore = "…";
  if (!want.ends_with(kMore)) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got \"" << got << "\", want \"" << want << "\"";
  }
  want.remove_suffix(kMore.size());
  if (got.starts_with(want) && got.size() > want.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got \"" << got << "\", want \"" << want << "\" followed by a cause";
}

}  // namespace qel::testing
