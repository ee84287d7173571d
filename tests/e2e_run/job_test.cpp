// `qel run` as a job of an interactive shell at a pseudo-terminal: Ctrl-Z stops the child and
// qel with it, with the terminal back in the shell's mode; fg continues both with the terminal,
// bg without it.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "child/child_support.h"
#include "pty_support.h"
#include "run_support.h"

namespace qel::testing {
namespace {

using child::testing::eventually;
using child::testing::Pipe;

// A process's state letter (T: stopped) and the terminal's foreground group, from /proc.
struct ProcState {
  char state = '?';
  int terminalGroup = 0;
};

ProcState procState(int pid) {
  const std::string text = child::testing::ProcStatText("/proc/" + std::to_string(pid) + "/stat");
  ProcState out;
  const auto close = text.rfind(')');
  if (close == std::string::npos) return out;
  std::istringstream fields(text.substr(close + 2));
  int parent = 0, group = 0, session = 0, tty = 0;
  fields >> out.state >> parent >> group >> session >> tty >> out.terminalGroup;
  return out;
}

std::string stoppedBy(int signo, const std::string& terminal) {
  return "stopped " + std::to_string(signo) + " terminal=" + terminal + " mode=kept";
}

// qel run under the test shell (tests/support/job_shell), whose reports and commands go
// through two pipes. "terminal=job" in a report means qel's own group had the terminal.
class AsJob : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
  TempDir dir;
  Pipe reports;
  Pipe commands;  // the test writes, the shell reads
  PtyProcess pty;

  void start(const std::string& childBody) {
    const std::string child = Script(dir, "child.sh", childBody);
    pty.Start({QEL_JOB_SHELL, std::to_string(reports.fds[1]), std::to_string(commands.fds[0]), QEL_BINARY, "run", "-a",
               "web", "-c", child},
              s.box().env(), {reports.fds[1], commands.fds[0]});
    reports.closeWrite();
    ::close(commands.fds[0]);
    commands.fds[0] = -1;
  }

  std::string report() { return reports.readLine(std::chrono::seconds(20)); }

  void command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(commands.fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

TEST_F(AsJob, CtrlZStopsQelWithTheTerminalBackAndFgContinuesTheChildWithIt) {
  // The child's own mode (no echo) gives way to the shell's while it is stopped, and is the
  // child's again once it is continued.
  start("stty -echo\necho \"ready $(stty -g)\"\nread line\necho \"got [$line] $(stty -g)\"\nexit 7\n");
  const std::optional<std::string> mode = pty.LineAfter("ready ");
  ASSERT_TRUE(mode) << pty.seen();
  pty.Type("\x1a");
  ASSERT_EQ(report(), stoppedBy(SIGTSTP, "job"));
  command("fg");
  pty.Type("hello\n");
  EXPECT_TRUE(pty.Expect("got [hello] " + *mode + "\r\n")) << pty.seen();
  EXPECT_EQ(report(), "exited 7");
}

TEST_F(AsJob, BgContinuesTheChildWithoutTheTerminalAndALaterFgGivesItBack) {
  start("echo \"pid $$\"\nexec sleep 1000\n");
  const std::optional<std::string> pid = pty.LineAfter("pid ");
  ASSERT_TRUE(pid) << pty.seen();
  const int childPid = std::stoi(*pid);
  pty.Type("\x1a");
  ASSERT_EQ(report(), stoppedBy(SIGTSTP, "job"));
  EXPECT_EQ(procState(childPid).state, 'T');
  command("bg");
  // Continued after qel has decided about the terminal, so this is the final word on it.
  ASSERT_TRUE(eventually([&] { return procState(childPid).state != 'T'; })) << "the child stays stopped";
  EXPECT_EQ(procState(childPid).terminalGroup, pty.pid()) << "the terminal left the shell";
  // A shell's fg sends a running job no signal; qel notices that the terminal is its own again.
  command("fg");
  EXPECT_TRUE(eventually([&] { return procState(childPid).terminalGroup == childPid; }));
  pty.Type("\x03");
  EXPECT_EQ(report(), "exited 130");
}

TEST_F(AsJob, AChildThatReadsInTheBackgroundStopsQelUntilFg) {
  start("echo ready\nread line\necho \"got [$line]\"\nexit 5\n");
  ASSERT_TRUE(pty.Expect("ready")) << pty.seen();
  pty.Type("\x1a");
  ASSERT_EQ(report(), stoppedBy(SIGTSTP, "job"));
  command("bg");
  // Reading from the background stops the child with SIGTTIN, and qel with the same signal.
  ASSERT_EQ(report(), stoppedBy(SIGTTIN, "shell"));
  command("fg");
  pty.Type("later\n");
  EXPECT_TRUE(pty.Expect("got [later]")) << pty.seen();
  EXPECT_EQ(report(), "exited 5");
}

}  // namespace
}  // namespace qel::testing
