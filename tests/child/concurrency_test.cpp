// Stops, signals and the child's own end racing each other (run these under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "child/child.h"
#include "child_support.h"

namespace qel::child {
namespace {

using namespace std::chrono_literals;

TEST(ChildConcurrency, StopsFromManyThreadsWhileTheChildEnds) {
  // Even rounds run a child that lasts until it is signalled, odd rounds one that ends by itself
  // while the stops arrive.
  for (int round = 0; round < 20; ++round) {
    testing::Logs logs;
    NewInput input{.Command = "sh",
                   .Args = {"-c", round % 2 ? "exit 0" : "sleep 100"},
                   .KillSignal = SIGKILL,
                   .KillTimeout = 10s,
                   .Setpgid = true,
                   .Logger = logs.logger()};
    auto c = *Child::New(&input);
    ASSERT_FALSE(c->Start());
    auto ch = c->ExitCh();
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&, i] {
        if (i == 0) (void)c->Signal(SIGTERM);
        c->Stop();
        (void)c->ExitCh()->TryReceive();
      });
    }
    // Destroying the jthreads joins them, so all four stops have returned before the log is read.
    // One of them does the work and the other three warn.
    threads.clear();
    const auto lines = logs.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[WARN] (child) already stopped"), 3) << "round " << round;
    EXPECT_TRUE(testing::eventually([&] { return ch->Closed(); }));
  }
}

TEST(ChildConcurrency, ChildrenStartedAndWaitedForOnManyThreads) {
  std::vector<std::jthread> threads;
  std::atomic<int> right = 0;
  // Each child exits with its own index, so a code delivered to the wrong thread, or a Start that
  // fails, leaves the count below 8.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      NewInput input{.Command = "sh", .Args = {"-c", "exit " + std::to_string(i)}, .Logger = [](std::string_view) {}};
      auto c = *Child::New(&input);
      if (c->Start()) return;
      if (c->ExitCh()->Receive() == i) ++right;
    });
  }
  threads.clear();
  EXPECT_EQ(right.load(), 8);
}

TEST(ChildConcurrency, ContinuesRaceTheStopsAndTheEnd) {
  // The shell stops itself twenty times before it exits with 6, which gives the continues many
  // chances to meet a stop or the end.
  NewInput input{.Command = "sh",
                 .Args = {"-c", "i=0; while [ $i -lt 20 ]; do kill -STOP $$; i=$((i+1)); done; exit 6"},
                 .Setpgid = true,
                 .Logger = [](std::string_view) {}};
  auto c = *Child::New(&input);
  ASSERT_FALSE(c->Start());
  auto stops = c->SuspendCh();
  std::atomic<bool> done = false;
  // Continues sent at any moment, also after the end, must neither take the code nor race (a
  // stop that is continued before the waiter looks is not seen at all).
  std::jthread racer([&] {
    while (!done) (void)c->Continue();
  });
  // The loop ends on an empty result, which a closed queue or ten seconds without a stop can give;
  // the check after it tells the two apart.
  while (auto signo = stops->ReceiveUntil(std::chrono::steady_clock::now() + 10s)) {
    EXPECT_EQ(*signo, SIGSTOP);
    (void)c->Continue();
  }
  EXPECT_TRUE(stops->Closed());
  EXPECT_EQ(c->ExitCh()->ReceiveUntil(std::chrono::steady_clock::now() + 10s), 6);
  EXPECT_TRUE(testing::eventually([&] { return c->ExitCh()->Closed(); }));
  // The racer is joined when the test returns and loops until this is set. Leaving earlier, as a
  // failed ASSERT would, makes that join hang.
  done = true;
}

}  // namespace
}  // namespace qel::child
