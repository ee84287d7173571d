/*
 * Checks decisions taken on the argument list: whether it is a lone help or version word, how a
 * lone version flag is rewritten, and which commands pass without a usable login. The first two
 * need nothing but the arguments. The login gate also looks at the credential file, so each of its
 * cases gets its own home directory and an environment that holds only HOME.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "entry/startup.h"
#include "sdk/auth/cache.h"
#include "support/files.h"
#include "support/process.h"

namespace qel::entry {
namespace {

TEST(IsTopLevelCmd, OnlyALoneHelpOrVersionWord) {
  for (const char* a : {"-h", "-v", "--help", "version", "-version", "--version"}) {
    EXPECT_TRUE(isTopLevelCmd({a})) << a;
  }
  // Near misses: a single dash works for "-version" but not for "-help", case matters, and two
  // words fail even when each would pass alone.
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
    // parseVersionFlag changes the vector in place, so it gets a copy.
    auto args = c.in;
    parseVersionFlag(args);
    EXPECT_EQ(args, c.out);
  }
}

// Without a usable login, logout still passes while the cache holds a token it must remove.
TEST(PassesLoginGate, LogoutPassesWhileTheCacheHoldsAToken) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no cache file
    bool logoutPasses;
  };
  // What counts is that a token is there, not that it is usable: one that expired in 2020 or the
  // bare text "x" lets logout pass, while an expiry date without a token does not.
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"no token", R"({"access_token_expiry":"2020-01-01T00:00:00Z"})", false},
      {"not JSON", "{", false},
      {"expired access token",
       R"({"access_token":"a.b.c","refresh_token":"r","access_token_expiry":"2020-01-01T00:00:00Z"})", true},
      {"refresh token alone", R"({"refresh_token":"r"})", true},
      {"access token alone, not JWT-shaped", R"({"access_token":"x"})", true},
  };
  for (const auto& c : cases) {
    qel::testing::TempDir home;
    platform::os::MapEnvironment env({"HOME=" + home.path()});
    if (c.file) {
      auto paths = sdk::auth::getCredentialPaths(env);
      std::filesystem::create_directories(paths->dir);
      qel::testing::WriteText(paths->file, *c.file, 0600);
    }
    EXPECT_EQ(passesLoginGate({"logout"}, env), c.logoutPasses) << c.name;
    // These hold for every case, since none of the files amounts to a usable login.
    EXPECT_FALSE(passesLoginGate({"apps"}, env)) << c.name;
    EXPECT_FALSE(passesLoginGate({"config"}, env)) << c.name;
    EXPECT_TRUE(passesLoginGate({"login"}, env)) << c.name;
    EXPECT_TRUE(passesLoginGate({}, env)) << c.name;
  }
}

}  // namespace
}  // namespace qel::entry
