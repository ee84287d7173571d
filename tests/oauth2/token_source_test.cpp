#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/oauth2/config.h"

namespace platform::oauth2 {
namespace {

// A clock the test moves by hand.
struct FakeClock {
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(24 * 365 * 50);
  NowFunc func() {
    return [this] { return now; };
  }
};

class ScriptedSource final : public TokenSource {
 public:
  Result<Token> GetToken() override {
    ++calls;
    return next;
  }
  Result<Token> next = Token{};
  std::atomic<int> calls = 0;
};

TEST(Token, ValidityKeepsATenSecondMargin) {
  FakeClock clock;
  const std::pair<Token, bool> cases[] = {
      {Token{"a", "", "", {}}, true},  // no expiry
      {Token{"", "", "", {}}, false},  // no access token
      {Token{"a", "", "", clock.now + std::chrono::seconds(11)}, true},
      {Token{"a", "", "", clock.now + std::chrono::seconds(10)}, false},
      {Token{"a", "", "", clock.now + std::chrono::seconds(9)}, false},
      {Token{"a", "", "", clock.now - std::chrono::seconds(1)}, false},
  };
  for (const auto& [token, valid] : cases) {
    EXPECT_EQ(token.Valid(clock.now), valid) << (token.expiry - clock.now).count();
  }
}

TEST(ReuseTokenSource, RenewsOnlyWithinTheMarginAndKeepsTheOldTokenOnFailure) {
  FakeClock clock;
  auto inner = std::make_shared<ScriptedSource>();
  Token first{"first", "bearer", "r", clock.now + std::chrono::seconds(60)};
  ReuseTokenSource source(first, inner, clock.func());

  clock.now += std::chrono::seconds(49);  // 11 s left
  ASSERT_EQ(*source.GetToken(), first);
  EXPECT_EQ(inner->calls, 0);

  clock.now += std::chrono::seconds(1);  // 10 s left: renew
  inner->next = Fail(NewError("grant failed"));
  auto failed = source.GetToken();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "grant failed");
  EXPECT_EQ(inner->calls, 1);

  clock.now -= std::chrono::seconds(5);  // the old token is still held
  ASSERT_EQ(*source.GetToken(), first);
  EXPECT_EQ(inner->calls, 1);

  clock.now += std::chrono::seconds(30);
  Token second{"second", "", "", clock.now + std::chrono::hours(1)};
  inner->next = second;
  EXPECT_EQ(*source.GetToken(), second);
  EXPECT_EQ(*source.GetToken(), second);
  EXPECT_EQ(inner->calls, 2);
}

// A grant that holds until the test lets it finish.
class GatedSource final : public TokenSource {
 public:
  Result<Token> GetToken() override {
    std::unique_lock lock(mu);
    ++grants;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    return Token{"tok-" + std::to_string(grants), "", "", {}};
  }
  std::mutex mu;
  std::condition_variable cv;
  int grants = 0;
  bool released = false;
};

TEST(ReuseTokenSource, ConcurrentCallersShareOneGrant) {
  auto inner = std::make_shared<GatedSource>();
  ReuseTokenSource source(Token{}, inner);
  constexpr int kCallers = 8;
  std::atomic<int> started = 0;
  std::vector<Result<Token>> results(kCallers, Token{});
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i) {
    threads.emplace_back([&, i] {
      ++started;
      results[i] = source.GetToken();
    });
  }
  {
    std::unique_lock lock(inner->mu);
    ASSERT_TRUE(inner->cv.wait_for(lock, std::chrono::seconds(20), [&] { return inner->grants > 0; }));
  }
  // Every caller has begun before the grant may finish, so a missing lock would show as more
  // grants running at once.
  while (started.load() < kCallers) std::this_thread::yield();
  {
    std::lock_guard lock(inner->mu);
    inner->released = true;
  }
  inner->cv.notify_all();
  for (auto& t : threads) t.join();
  EXPECT_EQ(inner->grants, 1);
  for (const auto& r : results) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->accessToken, "tok-1");
  }
}

}  // namespace
}  // namespace platform::oauth2
