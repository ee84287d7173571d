// The supervisor against real child processes (and a wait that fails).
#include "child/child.h"

#include <gtest/gtest.h>

#include "child/duration_text.h"
#include "child_support.h"

namespace qel::child {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Logs;
using testing::Pipe;
using testing::RecordingProcesses;

// A refused input is recorded as a test failure with its error text and gives a null pointer. The
// tests dereference the result at once, so the input must name a command.
std::shared_ptr<Child> make(NewInput input) {
  auto c = Child::New(&input);
  EXPECT_TRUE(c.has_value()) << c.error().Text();
  return c ? *c : nullptr;
}

// The script follows -c as one argument, so logs and errors show it as "sh -c exit 0". SIGKILL is
// the default kill signal, as a script cannot ignore it; tests that need other values change the
// returned input before they call make.
NewInput shell(std::string script, RecordingProcesses* processes = nullptr, Logs* logs = nullptr) {
  return NewInput{.Command = "sh",
                  .Args = {"-c", std::move(script)},
                  .Env = {"PATH=/usr/bin:/bin"},
                  .KillSignal = SIGKILL,
                  .KillTimeout = 10s,
                  .Setpgid = true,
                  .Logger = logs != nullptr ? logs->logger() : LineLogger{},
                  .Processes = processes};
}

// The one code the queue delivers before it is closed, waiting at most ten seconds.
std::optional<int> exitCode(Child& c) {
  auto ch = c.ExitCh();
  std::optional<int> code = ch->ReceiveUntil(std::chrono::steady_clock::now() + 10s);
  // Closing is polled for, since it may come a moment after the code. Only on a closed queue does
  // the empty TryReceive below prove that no second code follows.
  EXPECT_TRUE(eventually([&] { return ch->Closed(); })) << "the queue stays open";
  EXPECT_FALSE(ch->TryReceive().has_value()) << "a second value";
  return code;
}

TEST(Child, DeliversTheExitCodeOnceThenClosesTheQueue) {
  struct Case {
    std::string script;
    int code;
  };
  // $$ is the shell's own pid, so the last two scripts kill themselves. Death by a signal is
  // expected as 128 plus its number: 143 for SIGTERM (15), 137 for SIGKILL (9).
  for (const Case& k : {Case{"exit 0", ExitCodeOK}, Case{"exit 3", 3}, Case{"exit 42", 42},
                        Case{"kill -TERM $$", 128 + SIGTERM}, Case{"kill -KILL $$", 128 + SIGKILL}}) {
    auto c = make(shell(k.script));
    ASSERT_FALSE(c->Start()) << k.script;
    EXPECT_EQ(exitCode(*c), k.code) << k.script;
  }
}

TEST(Child, AWaitThatFailsDelivers127) {
  RecordingProcesses processes;
  // The real wait still runs and its result is then replaced, so the code cannot come from the
  // script's own exit 0. The flag has no lock and must be set before Start, after which a wait may
  // read it.
  processes.failWait = true;
  auto c = make(shell("exit 0", &processes));
  ASSERT_FALSE(c->Start());
  EXPECT_EQ(exitCode(*c), ExitCodeError);
}

TEST(Child, NewWithoutAProgram) {
  const NewInput empty;
  // A null input and one without a command must give the same error. The cast gives both list
  // elements one type, without which the loop would not compile.
  for (const NewInput* input : {static_cast<const NewInput*>(nullptr), &empty}) {
    auto c = Child::New(input);
    ASSERT_FALSE(c.has_value());
    EXPECT_TRUE(platform::Is(c.error(), ErrMissingCommand));
    EXPECT_EQ(c.error().Text(), "missing command");
  }
}

TEST(Child, AProgramThatCannotStart) {
  struct Case {
    std::string program, error;
  };
  // A name without a slash is looked up in PATH, one with a slash is taken as a path, and
  // /etc/passwd exists but is not executable, so each case fails for a different reason.
  for (const Case& k : {Case{"qel-no-such-program", "\"qel-no-such-program\": executable file not found in $PATH"},
                        Case{"/nonexistent/prog", "\"/nonexistent/prog\": no such file or directory"},
                        Case{"/etc/passwd", "\"/etc/passwd\": permission denied"}}) {
    Logs logs;
    auto c = make(NewInput{.Command = k.program, .Args = {"a"}, .Logger = logs.logger()});
    platform::Error err = c->Start();
    ASSERT_TRUE(err) << k.program;
    EXPECT_EQ(err.Text(), k.error);
    // A failed Start leaves no exit queue to wait on, while the spawning line is there because it
    // is logged before the attempt.
    EXPECT_EQ(c->ExitCh(), nullptr);
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[INFO] (child) spawning: " + k.program + " a"});
  }
}

TEST(Child, StopOnAFinishedChildSendsNothing) {
  RecordingProcesses processes;
  Logs logs;
  auto c = make(shell("exit 0", &processes, &logs));
  ASSERT_FALSE(c->Start());
  // exitCode returns after the queue has closed, so the child's end is known before Stop runs.
  // Without this wait Stop could still find a live process and signal it.
  ASSERT_EQ(exitCode(*c), 0);
  c->Stop();
  EXPECT_EQ(logs.lines(),
            (std::vector<std::string>{"[INFO] (child) spawning: sh -c exit 0", "[INFO] (child) stopping process",
                                      "[DEBUG] (child) Kill() called but process dead; not waiting for splay."}));
  EXPECT_TRUE(processes.kills().empty());
}

TEST(Child, StopEndsAChildThatIgnoresTheKillSignalWithTheForcedKill) {
  RecordingProcesses processes;
  Logs logs;
  Pipe out;
  // "ready" is printed after the trap is set, so once it has been read SIGTERM is sure to be
  // ignored. The sleep commands inherit the ignored signal, which leaves the whole group running
  // until SIGKILL.
  NewInput input = shell("trap '' TERM; echo ready; while :; do sleep 1; done", &processes, &logs);
  input.Stdout = out.fds[1];
  input.KillSignal = SIGTERM;
  input.KillTimeout = 200ms;
  auto c = make(input);
  ASSERT_FALSE(c->Start());
  // The child holds its own copy of the write end. With this one closed, readLine sees the end of
  // the pipe if the child dies early, instead of waiting for its deadline.
  out.closeWrite();
  ASSERT_EQ(out.readLine(), "ready");
  auto ch = c->ExitCh();
  c->Stop();
  ASSERT_EQ(processes.kills().size(), 2u);
  // A negative pid addresses a process group. The child leads its group because of Setpgid, so
  // -group is also the child's own pid, which the last check uses.
  const int group = processes.kills()[0].first;
  EXPECT_LT(group, 0) << "signals go to the group";
  EXPECT_EQ(processes.kills(), (std::vector<std::pair<int, int>>{{group, SIGTERM}, {group, SIGKILL}}));
  EXPECT_TRUE(eventually([&] { return ch->Closed(); }));
  EXPECT_FALSE(ch->TryReceive().has_value()) << "a stopped child delivers no code";
  EXPECT_TRUE(eventually([&] { return testing::ended(-group); }));
}

TEST(Child, ASecondStopOnlyWarns) {
  RecordingProcesses processes;
  Logs logs;
  auto c = make(shell("sleep 100", &processes, &logs));
  ASSERT_FALSE(c->Start());
  c->Stop();
  // The count is taken between the two stops, so the last check shows that the second one sent
  // nothing.
  const std::size_t sent = processes.kills().size();
  c->Stop();
  const auto lines = logs.lines();
  ASSERT_GE(lines.size(), 2u);
  // The warning directly follows the first stop's line: the second Stop returns before it logs
  // "stopping process" again.
  EXPECT_EQ(lines[lines.size() - 2], "[INFO] (child) stopping process");
  EXPECT_EQ(lines.back(), "[WARN] (child) already stopped");
  EXPECT_EQ(processes.kills().size(), sent);
}

TEST(Child, StopEndsAGrandchildInTheSameGroup) {
  Pipe out;
  // The shell prints the background job's pid and then waits, so both processes are alive when
  // Stop is called. Killing the shell alone would leave the sleep running.
  NewInput input = shell("sleep 1000 & echo $!; wait");
  input.Stdout = out.fds[1];
  auto c = make(input);
  ASSERT_FALSE(c->Start());
  out.closeWrite();
  const std::string grandchild = out.readLine();
  ASSERT_FALSE(grandchild.empty());
  c->Stop();
  // The test is not the grandchild's parent and cannot reap it, so a zombie counts as ended too.
  EXPECT_TRUE(eventually([&] { return testing::ended(std::stoi(grandchild)); }));
}

TEST(Child, SignalReachesTheChildAndNothingIsSentOnceItEnded) {
  RecordingProcesses processes;
  Pipe out;
  // The shell runs the trap between commands, at the latest when the current one-second sleep is
  // over, and leaves with 5, which tells this end from a death by SIGHUP (129).
  NewInput input = shell("trap 'echo got HUP; exit 5' HUP; echo ready; while :; do sleep 1; done", &processes);
  input.Stdout = out.fds[1];
  auto c = make(input);
  ASSERT_FALSE(c->Start());
  out.closeWrite();
  ASSERT_EQ(out.readLine(), "ready");
  EXPECT_FALSE(c->Signal(SIGHUP));
  EXPECT_EQ(out.readLine(), "got HUP");
  EXPECT_EQ(exitCode(*c), 5);
  // Once the child is reaped its pid may belong to another process. Signal therefore reports
  // success without sending, and the count stays at the one SIGHUP.
  EXPECT_FALSE(c->Signal(SIGTERM));
  EXPECT_EQ(processes.kills().size(), 1u);
}

TEST(Child, StartWithATimeout) {
  struct Case {
    std::string script;
    Duration timeout;
    std::string error;  // empty: success
  };
  // With a Timeout, Start itself waits for the command and returns a non-zero status or a passed
  // limit as its error. The 10s limit leaves room for the quick scripts; 50ms is far below the 100
  // seconds slept.
  for (const Case& k :
       {Case{"exit 0", 10s, ""},
        Case{"exit 2", 10s,
             "command exited with a non-zero exit status:\n\n    sh -c exit 2\n\nPlease ensure the "
             "command exits with a zero (0) exit status to indicate success"},
        Case{"sleep 100", 50ms, "command did not exit within time limit (\"50ms\"):\n    sh -c sleep 100"}}) {
    NewInput input = shell(k.script);
    input.Timeout = k.timeout;
    auto c = make(input);
    platform::Error err = c->Start();
    EXPECT_EQ(err ? err.Text() : "", k.error);
  }
}

TEST(Child, TheSplayIsLoggedBeforeTheKill) {
  Logs logs;
  NewInput input = shell("sleep 100", nullptr, &logs);
  // A wait of at most 1ms rounds to 0.00s at two decimals, so the logged text is the same whatever
  // random value is drawn.
  input.Splay = 1ms;
  auto c = make(input);
  ASSERT_FALSE(c->Start());
  c->Stop();
  const auto lines = logs.lines();
  // The three lines are the spawning, the stop and the splay, in this order.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "[DEBUG] (child) waiting 0.00s for random splay");
}

TEST(DurationText, AsTheTimeOutErrorShowsIt) {
  // Below one second the text is in milliseconds. Larger units keep the smaller ones after them
  // even at zero, as in 2h0m0s, and a fraction stays with the seconds, as in 1.5s.
  EXPECT_EQ(DurationText(0s), "0s");
  EXPECT_EQ(DurationText(250ms), "250ms");
  EXPECT_EQ(DurationText(1500ms), "1.5s");
  EXPECT_EQ(DurationText(90s), "1m30s");
  EXPECT_EQ(DurationText(2h), "2h0m0s");
}

}  // namespace
}  // namespace qel::child
