// Several writers of the credential cache at once (as two logins or logouts finishing together
// would be), with a reader alongside: every read sees one whole record, and each writer's
// clean-up of stale temporary files leaves the others' writes alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/os/env.h"
#include "sdk/auth/cache.h"
#include "support/files.h"
#include "support/process.h"
#include "support/write_race.h"

namespace sdk::auth {
namespace {

using namespace std::chrono_literals;
using qel::testing::FileMode;
using qel::testing::TempDir;

TEST(CacheConcurrency, EveryReadSeesOneWholeRecordAndEveryWriteSucceeds) {
  TempDir home;
  platform::os::MapEnvironment env{{"HOME=" + home.path()}};
  const auto now = Clock::now();
  // A login and a logout of it: the tokens differ in length, so a mix could not pass for either.
  const Cache versions[] = {
      {.AccessToken = std::string(400, 'a') + ".b.c",
       .RefreshToken = "refresh",
       .AccessTokenExpiry = now + 1h,
       .SessionExpiry = now + 20h},
      {.AccessToken = "x.y.z", .RefreshToken = "refresh", .AccessTokenExpiry = now, .SessionExpiry = now + 20h},
  };
  ASSERT_FALSE(Write(versions[0], env, now));

  auto race = qel::testing::RaceWritersWithAReader([&](int version) { return !Write(versions[version], env, now); },
                                                   [&] {
                                                     auto got = Read(env);
                                                     return got && (*got == versions[0] || *got == versions[1]);
                                                   });
  EXPECT_EQ(race.failedWrites, 0);
  EXPECT_EQ(race.badReads, 0);
  auto last = Read(env);
  ASSERT_TRUE(last) << last.error().Text();
  EXPECT_TRUE(*last == versions[0] || *last == versions[1]);
  const std::string dir = home / ".config/yrt";
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"credentials.json"});
  EXPECT_EQ(FileMode(dir + "/credentials.json"), 0600u);
}

}  // namespace
}  // namespace sdk::auth
