// `qel run` at a terminal (a pseudo-terminal): the child gets the terminal's foreground, so it
// reads it and Ctrl-C reaches it; afterwards the terminal is qel's caller's again, in its mode.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "pty_support.h"
#include "run_support.h"

namespace qel::testing {
namespace {

// A shell at a pseudo-terminal, as a user's interactive session runs qel (without job control,
// so qel shares the shell's process group): it records the terminal's mode, runs `qel run` with
// the child script, then prints qel's status, whether its own group is the foreground group
// again, and records the mode once more.
class AtTerminal : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
  TempDir dir;
  PtyProcess pty;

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
    pty.Start({"/bin/sh", session, child}, env);
  }

  void expectTerminalGivenBack() {
    ASSERT_TRUE(pty.Expect("foreground: ours")) << pty.seen();
    const std::optional<int> status = pty.Wait();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_FALSE(ReadAll(dir.path() + "/mode.after").empty());
    EXPECT_EQ(ReadAll(dir.path() + "/mode.after"), ReadAll(dir.path() + "/mode.before"));
  }
};

TEST_F(AtTerminal, AnInteractiveChildReadsTheTerminal) {
  // The child also switches echo off, which qel undoes when it takes the terminal back.
  start("stty -echo\necho prompt\nread line\necho \"got [$line]\"\n");
  ASSERT_TRUE(pty.Expect("prompt")) << pty.seen();
  pty.Type("hello\n");
  EXPECT_TRUE(pty.Expect("got [hello]")) << pty.seen();
  EXPECT_TRUE(pty.Expect("qel status 0")) << pty.seen();
  expectTerminalGivenBack();
}

TEST_F(AtTerminal, CtrlCEndsTheChildAndQelEndsWith130) {
  start("echo ready\nexec sleep 1000\n");
  ASSERT_TRUE(pty.Expect("ready")) << pty.seen();
  pty.Type("\x03");
  EXPECT_TRUE(pty.Expect("qel status 130")) << pty.seen();
  expectTerminalGivenBack();
}

TEST_F(AtTerminal, CtrlZUnderAParentWithoutJobControlLeavesTheChildRunning) {
  // Nothing could continue qel here (its group has no parent outside it in the session), so the
  // system drops its stop, and the child stopped by Ctrl-Z goes on at once instead of hanging.
  start("echo prompt\nread line\necho \"got [$line]\"\nexit 4\n");
  ASSERT_TRUE(pty.Expect("prompt")) << pty.seen();
  pty.Type("\x1a");
  pty.Type("still here\n");
  EXPECT_TRUE(pty.Expect("got [still here]")) << pty.seen();
  EXPECT_TRUE(pty.Expect("qel status 4")) << pty.seen();
  expectTerminalGivenBack();
}

}  // namespace
}  // namespace qel::testing
