#include <gtest/gtest.h>

#include "entry/startup.h"

namespace qel::entry {
namespace {

TEST(IsTopLevelCmd, OnlyALoneHelpOrVersionWord) {
  for (const char* a : {"-h", "-v", "--help", "version", "-version", "--version"}) {
    EXPECT_TRUE(isTopLevelCmd({a})) << a;
  }
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"-help"}, {"help"}, {"Version"}, {"login"}, {"version", "extra"}, {"-h", "-h"}}) {
    EXPECT_FALSE(isTopLevelCmd(args)) << (args.empty() ? "(none)" : args[0]);
  }
}

TEST(ParseVersionFlag, RewritesOnlyALoneVersionFlag) {
  struct Case {
    std::vector<std::string> in, out;
  };
  const Case cases[] = {{{"-v"}, {"version"}},
                        {{"--version"}, {"version"}},
                        {{"-version"}, {"version"}},
                        {{"-v", "extra"}, {"-v", "extra"}},
                        {{"-h"}, {"-h"}},
                        {{}, {}},
                        {{"--Version"}, {"--Version"}}};
  for (const Case& c : cases) {
    auto args = c.in;
    parseVersionFlag(args);
    EXPECT_EQ(args, c.out);
  }
}

}  // namespace
}  // namespace qel::entry
