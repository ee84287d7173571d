// Looking up the command table's entries by name.
#include <gtest/gtest.h>

#include "internal/command/command.h"

namespace qel::command {
namespace {

TEST(EntryFor, FindsEveryEntryOfTheTable) {
  for (const CommandEntry& entry : CommandEntries()) EXPECT_EQ(&EntryFor(entry.name), &entry) << entry.name;
}

TEST(EntryForDeathTest, AnUnknownNameEndsTheProcessNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(EntryFor("secrets frobnicate"), "internal error: no command entry named \"secrets frobnicate\"");
}

}  // namespace
}  // namespace qel::command
