// Which of a child's environment entries survive: each name at its last occurrence.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "internal/command/run.h"

namespace qel::command {
namespace {

// The plain way: the last index of each key.
std::vector<bool> lastByMap(const std::vector<std::string_view>& keys) {
  std::map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < keys.size(); ++i) last[keys[i]] = i;
  std::vector<bool> keep(keys.size(), false);
  for (const auto& [key, i] : last) keep[i] = true;
  return keep;
}

TEST(RunEnv, LastOccurrenceMarks) {
  struct Case {
    std::vector<std::string_view> keys;
    std::vector<bool> keep;
  };
  const Case cases[] = {
      {{}, {}},
      {{"A"}, {true}},
      {{"A", "B", "A"}, {false, true, true}},
      {{"", "A", ""}, {false, true, true}},
      {{"HOME", "home", "HOME"}, {false, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(lastOccurrenceMarks(c.keys), c.keep) << ::testing::PrintToString(c.keys);
}

// Enough keys, many of them repeated, that the table's probing runs into taken slots.
TEST(RunEnv, LastOccurrenceMarksOfManyKeys) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("SECRET_" + std::to_string((i * 7) % 1100));
  const std::vector<std::string_view> keys(names.begin(), names.end());
  EXPECT_EQ(lastOccurrenceMarks(keys), lastByMap(keys));
}

TEST(RunEnv, KeepLastKeepsTheOrderOfWhatIsLeft) {
  const std::vector<std::string> entries = {"A=1", "B=2", "A=3", "C=4", "B=5"};
  EXPECT_EQ(lastOccurrences(entries), (std::vector<std::string>{"A=3", "C=4", "B=5"}));
}

}  // namespace
}  // namespace qel::command
