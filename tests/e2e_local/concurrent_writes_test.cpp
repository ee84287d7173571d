// Two qel processes writing the same local file at once leave one whole version of it, never a
// mix, and no temporary file. A browser login cannot be raced here (it needs the one callback
// port, and a client-credentials login writes nothing), so the cache is raced by two logouts;
// concurrent cache writes of different records are covered in tests/auth.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <latch>
#include <set>
#include <string>
#include <thread>

#include "sdk/auth/cache.h"
#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 6;

// Runs both at the same moment and returns when both have ended.
std::pair<ProcessResult, ProcessResult> together(const std::function<ProcessResult()>& a,
                                                 const std::function<ProcessResult()>& b) {
  std::pair<ProcessResult, ProcessResult> out;
  std::latch start(2);
  {
    std::jthread first([&] {
      start.arrive_and_wait();
      out.first = a();
    });
    std::jthread second([&] {
      start.arrive_and_wait();
      out.second = b();
    });
  }
  return out;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each process names all three values, so that what the other one wrote first does not count.
// Two organizations whose IDs differ much in length, so that a mix of the two files is neither.
const std::string kLong(120, 'x');
const std::string kSeed = R"({"organizations":[{"id":"o","name":"Short","projects":[{"id":"p","name":"P"}]},)"
                          R"({"id":"org-)" +
                          kLong + R"(","name":"Long","projects":[{"id":"proj-)" + kLong +
                          R"(","name":"Q","apps":[{"name":"app-)" + kLong + R"("}]}]}]})";

TEST(ConcurrentWrites, TwoConfigWritesLeaveOneWholeFile) {
  LoggedInSandbox s(SeedOptions(kSeed));
  const std::string file = s.box().home() + "/.qel.json";
  const std::string shortFile = R"({"project_id":"p","organization_id":"o"})";
  const std::string longFile = R"({"project_id":"proj-)" + kLong + R"(","organization_id":"org-)" + kLong +
                               R"(","application_name":"app-)" + kLong + R"("})";
  std::set<std::string> seen;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    fs::remove(file);
    auto [a, b] = together(
        [&] {
          return s.Run({"config", "-o", "o", "-p", "p", "-a", ""});
        },
        [&] {
          return s.Run({"config", "-o", "org-" + kLong, "-p", "proj-" + kLong, "-a", "app-" + kLong});
        });
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, "App Name: \nProject ID: p\nOrganization ID: o\n");
    EXPECT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(b.out,
              "App Name: app-" + kLong + "\nProject ID: proj-" + kLong + "\nOrganization ID: org-" + kLong + "\n");
    const std::string got = ReadAll(file);
    EXPECT_TRUE(got == shortFile || got == longFile) << got;
    seen.insert(got);
    // Nothing left beside the file but the sandbox's own credential directory.
    EXPECT_EQ(entries(s.box().home()), (std::vector<std::string>{".config", ".qel.json"}));
  }
  std::cout << "distinct final versions over " << kRounds << " rounds: " << seen.size() << "\n";
}

TEST(ConcurrentWrites, TwoLogoutsLeaveOneWholeLoggedOutCache) {
  LoggedInSandbox s;
  const std::string dir = s.box().home() + "/.config/yrt";
  const std::string cache = dir + "/credentials.json";
  const std::string loggedIn = ReadAll(cache);
  auto before = sdk::auth::Read(platform::os::MapEnvironment({"HOME=" + s.box().home()}));
  ASSERT_TRUE(before) << before.error().Text();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << loggedIn;
    const auto start = std::chrono::system_clock::now();
    auto [a, b] = together([&] { return s.Run({"logout"}); }, [&] { return s.Run({"logout"}); });
    const auto end = std::chrono::system_clock::now();
    // Each one logs out, or finds that the other already did (at start-up, or in the command
    // itself when the other wrote in between); at least one logs out.
    const std::set<std::string> alreadyOut = {
        "You are not currently logged in. Please try using the qel login command to get started\n",
        "Unable to log out properly: bad format: failed to get cache access token\n"};
    int loggedOut = 0;
    for (const ProcessResult* r : {&a, &b}) {
      if (r->status == 0) {
        EXPECT_EQ(r->out, "Successfully logged out\n");
        ++loggedOut;
      } else {
        EXPECT_EQ(r->status, 1);
        EXPECT_TRUE(alreadyOut.contains(r->out)) << r->out;
      }
    }
    EXPECT_GE(loggedOut, 1);
    // One whole logged-out record: no token, the old session expiry, logged out within the round.
    const std::string got = ReadAll(cache);
    const std::string prefix = R"({"access_token_expiry":")";
    ASSERT_TRUE(got.starts_with(prefix)) << got;
    auto loggedOutAt = sdk::auth::ParseRfc3339(got.substr(prefix.size(), got.find('"', prefix.size()) - prefix.size()));
    ASSERT_TRUE(loggedOutAt) << got;
    EXPECT_GE(*loggedOutAt, start - std::chrono::seconds(1));
    EXPECT_LE(*loggedOutAt, end + std::chrono::seconds(1));
    EXPECT_EQ(got, sdk::auth::cacheToJson({.AccessToken = "",
                                           .RefreshToken = "",
                                           .AccessTokenExpiry = *loggedOutAt,
                                           .SessionExpiry = before->SessionExpiry}));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"credentials.json"});
  }
}

}  // namespace
}  // namespace qel::testing
