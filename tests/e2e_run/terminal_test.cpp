// `qel run` at a terminal (a pseudo-terminal): the child gets the terminal's foreground, so it
// reads it and Ctrl-C reaches it; afterwards the terminal is qel's caller's again, in its mode.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "run_support.h"

namespace qel::testing {
namespace {

using namespace std::chrono_literals;

// A shell at a pseudo-terminal, as a user's interactive session runs qel: it records the
// terminal's mode, runs `qel run` with the child script, then prints qel's status, whether its
// own group is the foreground group again, and records the mode once more.
class AtTerminal : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
  TempDir dir;
  int master = -1;
  pid_t shell = -1;
  std::string seen;

  void TearDown() override {
    if (shell > 0) {
      ::kill(shell, SIGKILL);
      ::waitpid(shell, nullptr, 0);
    }
    if (master >= 0) ::close(master);
  }

  void start(const std::string& childBody) {
    const std::string child = Script(dir, "child.sh", childBody);
    const std::string session = Script(dir, "session.sh",
                                       "stty -g > \"$D/mode.before\"\n"
                                       "\"$Q\" run -a web -c \"$1\"\n"
                                       "echo \"qel status $?\"\n"
                                       "stty -g > \"$D/mode.after\"\n"
                                       "set -- $(cut -d' ' -f5,8 /proc/$$/stat)\n"
                                       "[ \"$1\" = \"$2\" ] && echo 'foreground: ours' || echo 'foreground: lost'\n");
    std::vector<std::string> env = s.box().env();
    env.push_back("D=" + dir.path());
    env.push_back(std::string("Q=") + QEL_BINARY);
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string sh = "/bin/sh";
    for (std::string* a : {&sh, const_cast<std::string*>(&session), const_cast<std::string*>(&child)}) {
      argv.push_back(a->data());
    }
    argv.push_back(nullptr);
    shell = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(shell, 0);
    if (shell == 0) {
      ::execve("/bin/sh", argv.data(), envp.data());
      ::_exit(126);
    }
  }

  // Reads the terminal until text has appeared (true) or the deadline passes.
  bool expect(const std::string& text, std::chrono::milliseconds within = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (seen.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p {
        master, POLLIN, 0
      };
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return seen.find(text) != std::string::npos;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void expectTerminalGivenBack() {
    EXPECT_TRUE(expect("foreground: ours")) << seen;
    EXPECT_TRUE(eventually_mode_written());
    EXPECT_EQ(ReadAll(dir.path() + "/mode.after"), ReadAll(dir.path() + "/mode.before"));
  }

 private:
  bool eventually_mode_written() {
    int status = 0;
    const pid_t got = ::waitpid(shell, &status, 0);
    shell = -1;
    return got > 0 && WIFEXITED(status) && !ReadAll(dir.path() + "/mode.after").empty();
  }
};

TEST_F(AtTerminal, AnInteractiveChildReadsTheTerminal) {
  // The child also switches echo off, which qel undoes when it takes the terminal back.
  start("stty -echo\necho prompt\nread line\necho \"got [$line]\"\n");
  ASSERT_TRUE(expect("prompt")) << seen;
  type("hello\n");
  EXPECT_TRUE(expect("got [hello]")) << seen;
  EXPECT_TRUE(expect("qel status 0")) << seen;
  expectTerminalGivenBack();
}

TEST_F(AtTerminal, CtrlCEndsTheChildAndQelEndsWith130) {
  start("echo ready\nexec sleep 1000\n");
  ASSERT_TRUE(expect("ready")) << seen;
  type("\x03");
  EXPECT_TRUE(expect("qel status 130")) << seen;
  expectTerminalGivenBack();
}

}  // namespace
}  // namespace qel::testing
