// A child's stops by signals, reported apart from its end: the one wait for the process goes on
// after each stop, and the end is still delivered once.
#include <gtest/gtest.h>

#include <csignal>

#include "child/child.h"
#include "child_support.h"

namespace qel::child {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Pipe;
using testing::RecordingProcesses;

std::shared_ptr<Child> started(const std::string& script, RecordingProcesses& processes, Pipe& out) {
  NewInput input{.Stdout = out.fds[1],
                 .Command = "sh",
                 .Args = {"-c", script},
                 .Env = {"PATH=/usr/bin:/bin"},
                 .Setpgid = true,
                 .Logger = [](std::string_view) {},
                 .Processes = &processes};
  auto c = Child::New(&input);
  EXPECT_TRUE(c.has_value());
  if (!c || (*c)->Start()) return nullptr;
  out.closeWrite();
  return *c;
}

std::optional<int> within10s(platform::sync::Channel<int>& ch) {
  return ch.ReceiveUntil(std::chrono::steady_clock::now() + 10s);
}

TEST(ChildStops, EachStopIsReportedAndContinueGoesOnToTheOneEnd) {
  RecordingProcesses processes;
  Pipe out;
  auto c = started("kill -TSTP $$; echo one; kill -STOP $$; echo two; exit 3", processes, out);
  ASSERT_TRUE(c);
  auto stops = c->SuspendCh();
  auto exits = c->ExitCh();
  for (auto [signo, line] : {std::pair{SIGTSTP, "one"}, std::pair{SIGSTOP, "two"}}) {
    EXPECT_EQ(within10s(*stops), signo);
    EXPECT_FALSE(exits->Closed()) << "a stop is no end";
    EXPECT_EQ(exits->Size(), 0u);
    EXPECT_FALSE(c->Continue());
    EXPECT_EQ(out.readLine(), line);
  }
  EXPECT_EQ(within10s(*exits), 3);
  EXPECT_TRUE(eventually([&] { return exits->Closed(); }));
  EXPECT_FALSE(exits->TryReceive().has_value());
  EXPECT_TRUE(stops->Closed());
  const int group = -*c->Pid();
  EXPECT_EQ(processes.kills(), (std::vector<std::pair<int, int>>{{group, SIGCONT}, {group, SIGCONT}}));
}

TEST(ChildStops, ContinueOnceTheChildEndedSendsNothingAndLeavesItsCode) {
  RecordingProcesses processes;
  Pipe out;
  auto c = started("exit 9", processes, out);
  ASSERT_TRUE(c);
  // Closed as soon as the process has ended, before its code is delivered.
  ASSERT_TRUE(eventually([&] { return c->SuspendCh()->Closed(); }));
  EXPECT_FALSE(c->Continue());
  EXPECT_TRUE(processes.kills().empty());
  EXPECT_EQ(within10s(*c->ExitCh()), 9);
}

}  // namespace
}  // namespace qel::child
