// The built qel with something other than a small regular file where it reads its local files:
// every command must answer at once, through the usual error paths.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kPromptly = std::chrono::seconds(1);

// What is put where qel expects a file.
struct Planted {
  const char* name;
  std::function<void(const std::string& path)> plant;
  const char* error;  // the error text after the path
};

void plantFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }
void plantZero(const std::string& path) { fs::create_symlink("/dev/zero", path); }
void plantLarge(const std::string& path) {
  std::ofstream(path) << std::string(2u << 20, ' ');  // white space: valid if it were read
}

const Planted kPlanted[] = {
    {"fifo", plantFifo, "open .qel.json: not a regular file"},
    {"link to /dev/zero", plantZero, "open .qel.json: not a regular file"},
    {"2 MiB file", plantLarge, "read .qel.json: larger than 1 MiB"},
};

// Runs and checks that qel returned on its own, well within the time limit.
ProcessResult runPromptly(const std::function<ProcessResult()>& run) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = run();
  EXPECT_FALSE(r.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
  return r;
}

TEST(LocalFiles, AConfigurationFileThatIsNotASmallRegularFileStopsEveryCommand) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    QelSandbox box;
    p.plant(box.work() + "/.qel.json");
    for (const char* arg : {"--help", "version", "apps"}) {
      auto r = runPromptly([&] { return box.Run({arg}); });
      EXPECT_EQ(r.status, 1) << arg;
      EXPECT_EQ(r.out, std::string("Error loading configuration: ") + p.error + "\n\n") << arg;
    }
  }
}

TEST(LocalFiles, ADeviceNamedByTheConfigPathVariableIsRefused) {
  QelSandbox box;
  auto r = runPromptly([&] { return box.Run({"version"}, {"QEL_CONFIG_PATH=/dev/zero"}); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error loading configuration: open /dev/zero: not a regular file\n\n");
}

TEST(LocalFiles, ALinkToARegularConfigurationFileIsRead) {
  QelSandbox box;
  std::ofstream(box.home() + "/real.json") << R"({"organization_id":"o"})";
  fs::create_symlink(box.home() + "/real.json", box.work() + "/.qel.json");
  auto r = runPromptly([&] { return box.Run({"version"}); });
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(LocalFiles, ACredentialCacheThatIsNotASmallRegularFileIsNoLogin) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    LoggedInSandbox s;
    const std::string cache = s.box().home() + "/.config/yrt/credentials.json";
    fs::rename(cache, s.box().home() + "/saved.json");
    p.plant(cache);
    for (const char* arg : {"apps", "logout"}) {
      auto r = runPromptly([&] { return s.Run({arg}); });
      EXPECT_EQ(r.status, 1) << arg;
      EXPECT_EQ(r.out, "You are not currently logged in. Please try using the qel login command to get started\n")
          << arg;
    }
    // Help needs no login, so the cache is read and then set aside.
    auto help = runPromptly([&] { return s.Run({"--help"}); });
    EXPECT_EQ(help.status, 0);
  }
}

TEST(LocalFiles, ALinkToTheRegularCredentialCacheIsStillALogin) {
  LoggedInSandbox s;
  const std::string cache = s.box().home() + "/.config/yrt/credentials.json";
  fs::rename(cache, s.box().home() + "/saved.json");
  fs::create_symlink(s.box().home() + "/saved.json", cache);
  auto r = runPromptly([&] { return s.Run({"logout"}); });
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Successfully logged out\n");
}

}  // namespace
}  // namespace qel::testing
