/*
 * Exercises contexts: cancellation, callbacks, deadlines and blocking waits. A derived context
 * ends with its parent but not the other way round, and Err tells a cancellation from an expired
 * deadline. Waits get a limit of 20 seconds that only guards against hanging, far beyond the time
 * they should take.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/http/context.h"

namespace platform::http {
namespace {

TEST(Context, BackgroundIsNeverDone) {
  Context bg = Context::Background();
  EXPECT_FALSE(bg.Err());
  EXPECT_FALSE(bg.Deadline());
  int calls = 0;
  auto sub = bg.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Context, CancellationReachesChildrenAndCallbacksOnce) {
  auto [parent, cancelParent] = WithCancel(Context::Background());
  auto [child, cancelChild] = WithCancel(parent);
  int calls = 0;
  auto sub = child.OnCancel([&] { ++calls; });
  cancelParent();
  // The second call must change nothing; calls is still 1 below.
  cancelParent();
  EXPECT_TRUE(Is(parent.Err(), ErrCanceled()));
  EXPECT_TRUE(Is(child.Err(), ErrCanceled()));
  EXPECT_EQ(calls, 1);
  int late = 0;
  auto lateSub = child.OnCancel([&] { ++late; });
  EXPECT_EQ(late, 1) << "a callback on a cancelled context runs at once";

  auto [other, cancelOther] = WithCancel(Context::Background());
  auto [otherChild, cancelOtherChild] = WithCancel(other);
  cancelOtherChild();
  EXPECT_TRUE(otherChild.Done());
  EXPECT_FALSE(other.Done()) << "cancelling a child leaves the parent alone";
}

TEST(Context, TheEarlierDeadlineWinsAndExpires) {
  auto now = SteadyClock::now();
  auto [outer, cancelOuter] = WithDeadline(Context::Background(), now + std::chrono::hours(1));
  // Asks for two hours, but the outer context ends after one, so one hour is what Deadline gives.
  auto [inner, cancelInner] = WithDeadline(outer, now + std::chrono::hours(2));
  EXPECT_EQ(*inner.Deadline(), now + std::chrono::hours(1));
  // A deadline already past shows in Err at once, without a wait.
  auto [past, cancelPast] = WithDeadline(Context::Background(), now - std::chrono::seconds(1));
  EXPECT_TRUE(Is(past.Err(), ErrDeadlineExceeded()));
  auto [soon, cancelSoon] = WithTimeout(Context::Background(), std::chrono::milliseconds(20));
  EXPECT_TRUE(Is(soon.WaitUntil(SteadyClock::now() + std::chrono::seconds(20)), ErrDeadlineExceeded()));
}

TEST(Context, WaitEndsWhenCancelledFromAnotherThread) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  std::atomic<bool> waiting = false;
  std::thread canceller([&, cancelFn = cancel] {
    while (!waiting) std::this_thread::yield();
    cancelFn();
  });
  // Set just before the wait begins, so the cancellation may come shortly before it or during it;
  // both must end it with ErrCanceled.
  waiting = true;
  EXPECT_TRUE(Is(ctx.WaitUntil(SteadyClock::now() + std::chrono::seconds(20)), ErrCanceled()));
  canceller.join();
}

}  // namespace
}  // namespace platform::http
