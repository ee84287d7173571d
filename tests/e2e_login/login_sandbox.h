#pragma once

// The built qel logging in through a stand-in browser against an in-process qel-devserver.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "devserver/server.h"
#include "support/files.h"
#include "support/process.h"

namespace qel::testing {

constexpr std::uint16_t kCallbackPort = 8443;

// qel's output goes into a pipe here, so the login's mark-up is printed without colours.
inline std::string yellowLine(const std::string& base) {
  return fmt::format(
      "The default web browser has been opened at {}/oauth2/auth. Please continue the login in the web browser.\n",
      base);
}
constexpr std::string_view kGreen = "Success!\n";
inline const std::string kNotLoggedIn =
    "You are not currently logged in. Please try using the qel login command to get started\n";
inline const std::string kUnableToLogin =
    "Unable to login to the Tamber Secrets web servers: failed to find existing session or set up new: failed to get "
    "access token: ";

// A qel sandbox pointed at a local qel-devserver, with BROWSER set to a stand-in script that
// notes each run and then does what the test asks of it.
struct LoginSandbox {
  devserver::Server server;
  QelSandbox box;
  std::string browserRuns;  // one line per run of the stand-in
  std::string authUrl;

  // The default stand-in follows the URL at once, through the provider's automatic consent to
  // the callback. The script gets the authorization URL as "$1".
  static constexpr const char* kFollow = "curl -s -L --cacert \"$SSL_CERT_FILE\" \"$1\" > /dev/null\n";

  explicit LoginSandbox(std::string browserScript = kFollow, devserver::Options options = {})
      : server(std::move(options)) {
    auto started = server.Start();
    EXPECT_TRUE(started) << started.error().Text();
    authUrl = server.AuthUrl();
    browserRuns = Side("browser-runs");
    const std::string script = Side("browser.sh");
    qel::testing::WriteText(script, "#!/bin/sh\necho run >> \"" + browserRuns + "\"\n" + browserScript, 0755);
    box.env().push_back("BROWSER=" + script);
    for (const auto& [name, value] : server.Environment()) {
      // The generated confidential client would turn the login headless.
      if (name != "YRT_CLIENT_ID" && name != "YRT_CLIENT_SECRET") box.env().push_back(name + "=" + value);
    }
  }

  // A path beside the home directory, for the stand-in's files.
  std::string Side(const std::string& name) const { return box.home() + "/../" + name; }

  int BrowserRuns() const {
    std::string runs = qel::testing::ReadAll(browserRuns);
    return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
  }
  int Requests(std::string_view path) const {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.path.starts_with(path) ? 1 : 0;
    return n;
  }
  std::string CacheFile() const { return box.home() + "/.config/yrt/credentials.json"; }
};

// The built qel running in the background, its standard output collected as it comes.
class SpawnedQel {
 public:
  SpawnedQel(const std::vector<std::string>& args, std::vector<std::string> env) {
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{QEL_BINARY};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (::posix_spawn(&pid_, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    reader_ = std::thread([this, fd = out[0]] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        std::lock_guard lock(mu_);
        out_.append(buf, static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  ~SpawnedQel() {
    if (!exited_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  SpawnedQel(const SpawnedQel&) = delete;
  SpawnedQel& operator=(const SpawnedQel&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int sig) const { ::kill(pid_, sig); }
  std::string Output() const {
    std::lock_guard lock(mu_);
    return out_;
  }
  // Waits for the process to end, up to deadline; false when it is still running.
  bool WaitExit(std::chrono::milliseconds deadline) {
    exited_ = qel::testing::WaitFor([&] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, deadline);
    if (exited_ && reader_.joinable()) reader_.join();
    return exited_;
  }
  // Valid after WaitExit returned true.
  bool ExitedNormally() const { return WIFEXITED(status_); }
  int ExitStatus() const { return WEXITSTATUS(status_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  mutable std::mutex mu_;
  std::string out_;
  std::thread reader_;
};

}  // namespace qel::testing
