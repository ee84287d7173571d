/*
 * Exercises a bounded channel on its own, under several threads, and through Select, which waits
 * on more than one channel at once. For Select, a shared Waker is registered with each channel by
 * Watch before the wait, and the caller passes attempts that return whether they took something.
 * Select reports the index of the attempt that succeeded, or nothing once the deadline passes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/sync/channel.h"

namespace platform::sync {
namespace {

using namespace std::chrono_literals;

TEST(Channel, BoundedTrySendAndFifoOrder) {
  Channel<int> ch(2);
  EXPECT_TRUE(ch.TrySend(1));
  EXPECT_TRUE(ch.TrySend(2));
  EXPECT_FALSE(ch.TrySend(3)) << "a full channel must refuse without blocking";
  EXPECT_EQ(ch.TryReceive(), 1);
  // Receiving 1 freed a slot, so 4 is accepted and queues behind 2.
  EXPECT_TRUE(ch.TrySend(4));
  EXPECT_EQ(ch.TryReceive(), 2);
  EXPECT_EQ(ch.TryReceive(), 4);
  EXPECT_EQ(ch.TryReceive(), std::nullopt);
}

TEST(Channel, CloseRefusesSendsAndLetsReceiversDrain) {
  Channel<int> ch(3);
  ASSERT_TRUE(ch.TrySend(7));
  ch.Close();
  // Closing refuses new values even though two of the three slots are free, while the 7 already
  // queued stays receivable.
  EXPECT_FALSE(ch.TrySend(8));
  EXPECT_FALSE(ch.Send(9));
  EXPECT_EQ(ch.Receive(), 7);
  EXPECT_EQ(ch.Receive(), std::nullopt) << "a closed, drained channel must not block";
}

TEST(Channel, ReceiveUntilGivesUpAtDeadline) {
  Channel<int> ch(1);
  EXPECT_EQ(ch.ReceiveUntil(SteadyClock::now() + 10ms), std::nullopt);
}

TEST(Channel, BlockedSenderWakesWhenRoomAppears) {
  Channel<int> ch(1);
  ASSERT_TRUE(ch.TrySend(1));
  // Whether the thread sends before or after the first Receive is left open; both orders must
  // deliver 1 and then 2.
  std::jthread sender([&] { EXPECT_TRUE(ch.Send(2)); });
  EXPECT_EQ(ch.Receive(), 1);
  EXPECT_EQ(ch.Receive(), 2);
}

TEST(Channel, ManyProducersAndConsumersDeliverEveryValueOnce) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 500;
  // Three slots for 2000 values make both sides run into a full or empty channel many times.
  Channel<int> ch(3);
  std::mutex mu;
  std::multiset<int> seen;
  {
    std::vector<std::jthread> threads;
    for (int p = 0; p < kProducers; ++p) {
      threads.emplace_back([&, p] {
        // Each producer owns its own range, for example 1000 to 1499 for p = 2, so together they
        // send 0 to 1999 without overlap.
        for (int i = 0; i < kPerProducer; ++i) ASSERT_TRUE(ch.Send(p * kPerProducer + i));
      });
    }
    std::vector<std::jthread> consumers;
    for (int c = 0; c < 3; ++c) {
      consumers.emplace_back([&] {
        // The condition tests whether a value came, not the value itself, so receiving 0 does not
        // end the loop.
        while (auto v = ch.Receive()) {
          std::lock_guard lock(mu);
          seen.insert(*v);
        }
      });
    }
    // Producers must finish before Close, because a closed channel refuses sends. Close then lets
    // the consumers drain the rest and stop, and leaving the block joins them, so seen can be read
    // below without the lock.
    for (auto& t : threads) t.join();
    ch.Close();
  }
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kProducers * kPerProducer));
  for (int v = 0; v < kProducers * kPerProducer; ++v) EXPECT_EQ(seen.count(v), 1u) << v;
}

TEST(Select, TakesWhicheverChannelReceivesFirst) {
  auto waker = std::make_shared<Waker>();
  Channel<int> numbers(1);
  Channel<std::string> words(1);
  numbers.Watch(waker);
  words.Watch(waker);
  std::optional<int> gotNumber;
  std::optional<std::string> gotWord;
  // The attempt stores what it took in the captured variable, since its return value only tells
  // Select whether it succeeded.
  auto takeNumber = [&] { return (gotNumber = numbers.TryReceive()).has_value(); };
  auto takeWord = [&] { return (gotWord = words.TryReceive()).has_value(); };

  std::jthread sender([&] { words.TrySend("hello"); });
  // The deadline of 20 seconds just keeps a lost wake-up from hanging the test.
  auto won = Select(*waker, SteadyClock::now() + 20s, takeNumber, takeWord);
  ASSERT_EQ(won, 1u);
  EXPECT_EQ(gotWord, "hello");
  EXPECT_FALSE(gotNumber);
}

TEST(Select, EarlierAttemptWinsWhenBothAreReady) {
  auto waker = std::make_shared<Waker>();
  Channel<int> a(1), b(1);
  a.Watch(waker);
  b.Watch(waker);
  ASSERT_TRUE(b.TrySend(2));
  ASSERT_TRUE(a.TrySend(1));
  // b was filled first, yet a wins, because the order of the attempts decides and not the order of
  // arrival.
  auto won = Select(
      *waker, SteadyClock::now() + 20s, [&] { return a.TryReceive().has_value(); },
      [&] { return b.TryReceive().has_value(); });
  EXPECT_EQ(won, 0u);
}

TEST(Select, ReturnsNothingAtTheDeadline) {
  auto waker = std::make_shared<Waker>();
  Channel<int> a(1);
  a.Watch(waker);
  auto won = Select(*waker, SteadyClock::now() + 10ms, [&] { return a.TryReceive().has_value(); });
  EXPECT_EQ(won, std::nullopt);
}

TEST(Select, AChannelOutlivesItsWaker) {
  Channel<int> a(1);
  { a.Watch(std::make_shared<Waker>()); }
  EXPECT_TRUE(a.TrySend(1)) << "a dead waker must be skipped, not touched";
  EXPECT_EQ(a.TryReceive(), 1);
}

}  // namespace
}  // namespace platform::sync
