// The built qel ended by a signal while it writes the credential cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

// Names only, in no fixed order. Hidden files are included, which matters because the temporary
// files start with a dot.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(CacheWrite, SigtermDuringTheWriteLeavesNoTemporaryFileAndTheOldCache) {
  LoggedInSandbox s;
  const std::string dir = s.box().home() + "/.config/yrt";
  const std::string before = ReadAll(dir + "/credentials.json");
  // The preloaded library has to come before the ASan runtime, which would otherwise refuse to
  // start; the option turns that check off.
  auto r = s.Run({"logout"},
                 {std::string("LD_PRELOAD=") + QEL_SIGNAL_IN_CACHE_WRITE, "ASAN_OPTIONS=verify_asan_link_order=0"});
  // 128 plus the signal number, so 143 for SIGTERM.
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
  EXPECT_THAT(entries(dir), ::testing::ElementsAre("credentials.json"));
  EXPECT_EQ(ReadAll(dir + "/credentials.json"), before);
}

TEST(CacheWrite, LogoutRemovesTemporaryFilesThatAKilledWriteLeft) {
  LoggedInSandbox s;
  const std::string dir = s.box().home() + "/.config/yrt";
  // Imitates the leftover of a write that had no chance to clean up. Logout must delete it, yet
  // credentials.json itself stays in the folder.
  fs::copy_file(dir + "/credentials.json", dir + "/.credentials.json.tmp-Kil1ed");
  auto r = s.Run({"logout"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Successfully logged out\n");
  EXPECT_THAT(entries(dir), ::testing::ElementsAre("credentials.json"));
}

}  // namespace
}  // namespace qel::testing
