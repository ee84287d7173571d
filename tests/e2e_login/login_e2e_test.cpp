// The built qel logging in through a browser stand-in against a local identity provider.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include <fmt/format.h>

#include "auth/sockets.h"
#include "auth/temp_dir.h"
#include "devserver/server.h"
#include "sdk/auth/cache.h"
#include "support/process.h"

namespace qel::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCallbackPort = "8443";

std::string yellowLine(const std::string& base) {
  return fmt::format(
      "The default web browser has been opened at {}/oauth2/auth. Please continue the login in the web "
      "browser.\n",
      base);
}
constexpr std::string_view kGreen = "Success!\n";
const std::string kNotLoggedIn =
    "You are not currently logged in. Please try using the qel login command to get started\n";

// A qel sandbox pointed at a local qel-devserver, with BROWSER set to a stand-in script.
struct LoginSandbox {
  devserver::Server server{devserver::Options{}};
  QelSandbox box;
  std::string browserRuns;  // one line per run of the stand-in
  std::string authUrl;

  // follow: fetch the URL at once, following the provider's automatic consent to the callback;
  // otherwise only note that the browser was asked.
  explicit LoginSandbox(bool follow = true) {
    auto started = server.Start();
    EXPECT_TRUE(started) << started.error().Text();
    authUrl = server.AuthUrl();
    browserRuns = box.home() + "/../browser-runs";
    const std::string fetch = follow ? "curl -s -L --cacert \"$SSL_CERT_FILE\" \"$1\" > /dev/null\n" : "";
    const std::string script = box.home() + "/../browser.sh";
    authtest::WriteText(script, "#!/bin/sh\necho run >> \"" + browserRuns + "\"\n" + fetch, 0755);
    box.env().push_back("BROWSER=" + script);
    for (const auto& [name, value] : server.Environment()) {
      // The generated confidential client would turn the login headless.
      if (name != "YRT_CLIENT_ID" && name != "YRT_CLIENT_SECRET") box.env().push_back(name + "=" + value);
    }
  }

  int BrowserRuns() const {
    std::string runs = authtest::ReadText(browserRuns);
    return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
  }
  int Requests(std::string_view path) const {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.path.starts_with(path) ? 1 : 0;
    return n;
  }
  std::string CacheFile() const { return box.home() + "/.config/yrt/credentials.json"; }
};

TEST(LoginE2E, BrowserLoginThenGatedCommands) {
  LoginSandbox s;
  auto login = s.box.Run({"login"});
  ASSERT_EQ(login.status, 0) << login.out << login.err;
  EXPECT_EQ(login.out, yellowLine(s.authUrl) + std::string(kGreen) + "Successfully logged in\n");
  EXPECT_EQ(login.err, "");
  EXPECT_EQ(s.BrowserRuns(), 1);
  EXPECT_EQ(s.Requests("/oauth2/auth"), 1);
  EXPECT_EQ(s.Requests("/oauth2/token"), 1);
  EXPECT_EQ(authtest::FileMode(s.CacheFile()), 0600u);
  platform::os::MapEnvironment home({"HOME=" + s.box.home()});
  auto cache = sdk::auth::Read(home);
  ASSERT_TRUE(cache) << cache.error().Text();
  EXPECT_FALSE(cache->RefreshToken.empty());

  // The cached login carries the next invocations without a browser or a request.
  const auto requests = s.server.Requests().size();
  auto again = s.box.Run({"login"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Successfully logged in\n");
  EXPECT_EQ(s.BrowserRuns(), 1);

  auto logout = s.box.Run({"logout"});
  EXPECT_EQ(logout.status, 0) << logout.out;
  EXPECT_EQ(logout.out, "Successfully logged out\n");
  EXPECT_EQ(s.server.Requests().size(), requests) << "a valid cache must not touch the network";

  auto gated = s.box.Run({"logout"});
  EXPECT_EQ(gated.status, 1);
  EXPECT_EQ(gated.out, kNotLoggedIn);

  // The old session has hours left, but a logged-out machine needs the browser again.
  auto relogin = s.box.Run({"login"});
  EXPECT_EQ(relogin.status, 0) << relogin.out;
  EXPECT_EQ(s.BrowserRuns(), 2);
}

TEST(LoginE2E, ImmediateRedirectIsReceivedEveryTime) {
  LoginSandbox s;
  for (int round = 1; round <= 5; ++round) {
    std::filesystem::remove(s.CacheFile());
    auto login = s.box.Run({"login"});
    ASSERT_EQ(login.status, 0) << "round " << round << ": " << login.out;
    EXPECT_EQ(s.BrowserRuns(), round);
  }
}

TEST(LoginE2E, PortInUse) {
  LoginSandbox s;
  authtest::ListeningSocket taken("127.0.0.1", static_cast<std::uint16_t>(std::stoi(kCallbackPort)));
  ASSERT_TRUE(taken.ok()) << "port 8443 is in use by something else";
  auto login = s.box.Run({"login"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.out,
            "Unable to login to the Tamber Secrets web servers: failed to find existing session or set up new: failed "
            "to get access token: failed to start callback server: listen tcp 127.0.0.1:8443: bind: address already "
            "in use\n");
  EXPECT_EQ(s.BrowserRuns(), 0) << "the browser must not be opened";
}

// Starts qel login in the background, waits until the browser was asked, then sends SIGINT.
TEST(LoginE2E, CtrlCDuringTheWait) {
  LoginSandbox s(/*follow=*/false);
  std::vector<std::string> env = s.box.env();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = QEL_BINARY;
  std::string arg = "login";
  char* argv[] = {bin.data(), arg.data(), nullptr};
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  ASSERT_TRUE(authtest::WaitFor([&] { return s.BrowserRuns() == 1; })) << "qel never opened the browser";
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  std::string printed;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) printed.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "Ctrl-C must not kill qel during the wait";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(printed, yellowLine(s.authUrl) +
                         "Unable to login to the Tamber Secrets web servers: failed to find existing session or set up "
                         "new: failed to get access token: interrupted\n");
}

}  // namespace
}  // namespace qel::testing
