/*
 * Covers two environments behind the same lookups: one built from a list of definitions, and the
 * real one of the process. Both take the home directory from HOME and otherwise from the account
 * database.
 */
#include "platform/os/env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::os {
namespace {

TEST(MapEnvironment, PresentEmptyDiffersFromAbsent) {
  MapEnvironment env({"A=", "B=x=y", "A=later"});
  EXPECT_EQ(env.Lookup("A"), "later") << "the last definition wins";
  // The split is at the first equals sign, so later ones belong to the value.
  EXPECT_EQ(env.Lookup("B"), "x=y");
  EXPECT_EQ(env.Lookup("C"), std::nullopt);
  env.Set("C", "");
  EXPECT_EQ(env.Lookup("C"), "");
  env.Unset("A");
  EXPECT_EQ(env.Lookup("A"), std::nullopt);
  EXPECT_EQ(env.Lookup("B="), std::nullopt);
}

TEST(MapEnvironment, HomeFromHomeVariableThenAccountDatabase) {
  EXPECT_EQ(*MapEnvironment({"HOME=/h"}, "/db").HomeDir(), "/h");
  EXPECT_EQ(*MapEnvironment({"HOME="}, "/db").HomeDir(), "/db");
  EXPECT_FALSE(MapEnvironment().HomeDir());
}

TEST(ProcessEnvironment, FallsBackToTheAccountDatabaseWithoutHome) {
  const char* saved = std::getenv("HOME");
  // Copied because setenv and unsetenv may invalidate the pointer that getenv returned.
  std::string keep = saved ? saved : "";
  setenv("HOME", "/some/where", 1);
  ProcessEnvironment env;
  EXPECT_EQ(*env.HomeDir(), "/some/where");
  unsetenv("HOME");
  auto home = env.HomeDir();
  // HOME is put back before the assertions, since a failing ASSERT leaves the test at once.
  if (saved) setenv("HOME", keep.c_str(), 1);
  ASSERT_TRUE(home) << home.error().Text();
  EXPECT_FALSE(home->empty());
  EXPECT_NE(*home, "/some/where");
}

}  // namespace
}  // namespace platform::os
