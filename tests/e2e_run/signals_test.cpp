// SIGINT and SIGTERM sent to a running `qel run`: the child's group gets the signal first, then
// nothing of it survives, and qel ends with 127.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "child/child_support.h"
#include "platform/os/process.h"
#include "run_support.h"

namespace qel::testing {
namespace {

using child::testing::ended;
using child::testing::eventually;
using child::testing::Pipe;

// Starts qel without waiting for it, since the tests need its pid while it runs. The order is
// start, then a line read from the child, then the signal, then the wait that collects qel's
// status.
class RunSignals : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
  TempDir dir;
  std::unique_ptr<Pipe> out;
  int qel = -1;

  void start(const std::string& script) {
    // A fresh pipe for each start, because one test starts qel twice.
    out = std::make_unique<Pipe>();
    platform::os::SpawnRequest request{.program = QEL_BINARY,
                                       .args = {"run", "-a", "web", "-c", script},
                                       .env = s.box().env(),
                                       .stdoutFd = out->fds[1]};
    auto pid = platform::os::SystemProcesses().Spawn(request);
    ASSERT_TRUE(pid.has_value()) << pid.error().Text();
    qel = *pid;
    // The test's own copy of the write end has to go, or a read would never see the end of the
    // output after the other holders have closed theirs.
    out->closeWrite();
  }
  platform::os::WaitStatus waitQel() { return platform::os::SystemProcesses().Wait(qel); }
};

TEST_F(RunSignals, TheChildSeesTheSignalFirstAndNothingSurvives) {
  for (int signo : {SIGINT, SIGTERM}) {
    // The background sleep ignores SIGINT, as a non-interactive shell's background jobs do.
    const std::string script = Script(dir, "child.sh",
                                      "trap 'echo INT > \"$0.mark\"; exit 0' INT\n"
                                      "trap 'echo TERM > \"$0.mark\"; exit 0' TERM\n"
                                      "sleep 1000 & echo $$ $!\nwait\n");
    ::unlink((script + ".mark").c_str());
    start(script);
    // The script prints this line after setting its traps, so a signal sent from here on finds
    // them in place.
    std::istringstream pids(out->readLine());
    int childPid = 0, grandchildPid = 0;
    ASSERT_TRUE(pids >> childPid >> grandchildPid) << "the child did not start";
    // Goes to qel's pid alone, so what the child's trap sees was passed on by qel.
    ASSERT_EQ(::kill(qel, signo), 0);
    platform::os::WaitStatus status = waitQel();
    EXPECT_EQ(status.kind, platform::os::WaitStatus::Kind::Exited) << status.code;
    EXPECT_EQ(status.code, 127);
    // The child leaves with 0 from its trap, yet qel reports 127. The mark proves that the trap
    // ran before anything was killed by force.
    EXPECT_EQ(ReadAll(script + ".mark"), signo == SIGINT ? "INT\n" : "TERM\n");
    EXPECT_TRUE(eventually([&] { return ended(childPid); })) << "child";
    EXPECT_TRUE(eventually([&] { return ended(grandchildPid); })) << "grandchild";
  }
}

TEST_F(RunSignals, AChildThatOutlivesTheSignalEndsByTheForcedKillAtTheSecond) {
  const std::string script = Script(dir, "stubborn.sh",
                                    "trap 'echo TERM >> \"$0.mark\"' TERM\n"
                                    "echo $$\nwhile :; do sleep 1; done\n");
  start(script);
  // The leading "0" turns an empty line into 0, which the next check reports, where stoi would
  // throw. "01234" is still 1234.
  const int childPid = std::stoi("0" + out->readLine());
  ASSERT_GT(childPid, 0);
  ASSERT_EQ(::kill(qel, SIGTERM), 0);
  // Waits for the mark before the second signal, because two pending SIGTERMs would merge into
  // one.
  ASSERT_TRUE(eventually([&] { return ReadAll(script + ".mark") == "TERM\n"; })) << "the child saw no TERM";
  EXPECT_FALSE(ended(childPid)) << "the child went on";
  ASSERT_EQ(::kill(qel, SIGTERM), 0);
  platform::os::WaitStatus status = waitQel();
  EXPECT_EQ(status.kind, platform::os::WaitStatus::Kind::Exited);
  EXPECT_EQ(status.code, 127);
  EXPECT_TRUE(eventually([&] { return ended(childPid); }));
}

TEST_F(RunSignals, WithoutATerminalAStoppedChildLeavesQelWaiting) {
  // Nothing was lent, so there is no job to follow: qel neither stops nor continues the child.
  start(Script(dir, "stops.sh", "echo $$\nkill -TSTP $$\necho continued\nexit 4\n"));
  const int childPid = std::stoi("0" + out->readLine());
  ASSERT_GT(childPid, 0);
  // In stat the state letter follows the closing parenthesis of the process name.
  ASSERT_TRUE(eventually(
      [&] { return ReadAll("/proc/" + std::to_string(childPid) + "/stat").find(") T ") != std::string::npos; }));
  ASSERT_EQ(::kill(childPid, SIGCONT), 0);
  EXPECT_EQ(out->readLine(), "continued");
  // Returns for a stop as well, so a qel that stopped along with its child fails the test instead
  // of hanging it.
  platform::os::WaitStatus status = platform::os::SystemProcesses().Wait(qel, platform::os::WaitFor::EndOrStop);
  EXPECT_EQ(status.kind, platform::os::WaitStatus::Kind::Exited) << "qel stopped";
  EXPECT_EQ(status.code, 4);
}

}  // namespace
}  // namespace qel::testing
