// Several writers of the configuration file at once, with a reader alongside: every read sees
// one whole version, never a mix, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "internal/config/config.h"
#include "support/process.h"
#include "support/write_race.h"

namespace qel::config {
namespace {

using platform::os::MapEnvironment;
using qel::testing::TempDir;

TEST(ConcurrentWrite, EveryReadSeesOneWholeVersion) {
  TempDir dir;
  MapEnvironment env({"HOME=" + dir.path()});
  const Location where{env, dir.path()};
  // Of different lengths, so that a mix of the two could not pass for either.
  const Config versions[] = {{"p", "o", ""}, {std::string(300, 'P'), std::string(200, 'O'), std::string(100, 'A')}};
  ASSERT_FALSE(Write(where, versions[0], true));

  auto race = qel::testing::RaceWritersWithAReader([&](int version) { return !Write(where, versions[version], true); },
                                                   [&] {
                                                     Decoded got = Load(where);
                                                     return !got.err &&
                                                            (got.config == versions[0] || got.config == versions[1]);
                                                   });
  EXPECT_EQ(race.failedWrites, 0);
  EXPECT_EQ(race.badReads, 0);
  Decoded last = Load(where);
  EXPECT_FALSE(last.err);
  EXPECT_TRUE(last.config == versions[0] || last.config == versions[1]);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{".qel.json"});
}

}  // namespace
}  // namespace qel::config
