/*
 * Checks SignalNotification against the test process itself: signals are sent with raise, then
 * read back from the queue a notification was started with, while handlerOf shows which handler
 * the system holds at that moment. Signal handling belongs to the whole process, so the tests
 * share it, and each one ends with SIGINT back at its default action. The first test asserts that
 * state before it starts anything.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/os/signals.h"

namespace platform::os {
namespace {

using namespace std::chrono_literals;

// The handler currently installed for signo.
void (*handlerOf(int signo))(int) {
  // With a null new action, sigaction only reports, so looking does not disturb the handling under
  // test.
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return current.sa_handler;
}

// The deadline turns a signal that never arrives into a nullopt that fails the comparison, instead
// of a test that hangs.
std::optional<int> receive(sync::Channel<int>& queue) { return queue.ReceiveUntil(sync::SteadyClock::now() + 20s); }

TEST(SignalNotification, DeliversIntoTheQueueAndGivesTheSignalBack) {
  ASSERT_EQ(handlerOf(SIGINT), SIG_DFL);
  auto queue = std::make_shared<sync::Channel<int>>(1);
  {
    auto note = SignalNotification::Start(queue, {SIGINT, SIGTERM});
    ASSERT_TRUE(note) << note.error().Text();
    EXPECT_NE(handlerOf(SIGINT), SIG_DFL);
    // The queue has room for one signal, so each one is received before the next is raised.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(receive(*queue), SIGTERM);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(receive(*queue), SIGINT);
  }
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL) << "leaving the scope must give SIGINT back";
  EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
}

TEST(SignalNotification, RestoresTheHandlingThatWasThereBefore) {
  ::signal(SIGINT, SIG_IGN);
  auto queue = std::make_shared<sync::Channel<int>>(1);
  // SIGINT is ignored at this point, so Stop must bring back SIG_IGN; resetting to the default
  // would be wrong here.
  auto note = SignalNotification::Start(queue, {SIGINT});
  ASSERT_TRUE(note);
  (*note)->Stop();
  EXPECT_EQ(handlerOf(SIGINT), SIG_IGN);
  ::signal(SIGINT, SIG_DFL);
}

TEST(SignalNotification, OverlappingNotificationsEachGetTheSignal) {
  auto first = std::make_shared<sync::Channel<int>>(1);
  auto second = std::make_shared<sync::Channel<int>>(1);
  auto a = SignalNotification::Start(first, {SIGINT});
  auto b = SignalNotification::Start(second, {SIGINT});
  ASSERT_TRUE(a && b);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(receive(*first), SIGINT);
  EXPECT_EQ(receive(*second), SIGINT);

  (*a)->Stop();
  EXPECT_NE(handlerOf(SIGINT), SIG_DFL) << "another notification still wants SIGINT";
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(receive(*second), SIGINT);
  EXPECT_EQ(first->TryReceive(), std::nullopt) << "a stopped notification must get nothing";

  (*b)->Stop();
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
}

TEST(SignalNotification, StartsAfreshAfterTheLastOneStopped) {
  // Three rounds show that stopping the last notification leaves nothing behind that would block
  // or feed the next one.
  for (int round = 0; round < 3; ++round) {
    auto queue = std::make_shared<sync::Channel<int>>(1);
    auto note = SignalNotification::Start(queue, {SIGINT});
    ASSERT_TRUE(note);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(receive(*queue), SIGINT) << "round " << round;
    EXPECT_EQ(queue->TryReceive(), std::nullopt) << "no stale signal from an earlier round";
  }
  EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
}

}  // namespace
}  // namespace platform::os
