#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "sdk/auth/callback.h"
#include "sdk/auth/random.h"

namespace sdk::auth {
namespace {

constexpr std::string_view kSuccess = "\x1b[1m\x1b[32mSuccess!\n\x1b[0m";

TEST(CallbackEndpoint, FirstRequestDecides) {
  struct Case {
    const char* name;
    QueryParams query;
    std::string_view page;
    std::string code;
  };
  const std::string state = "the-state";
  const Case cases[] = {
      {"code and state", {{"code", "c1"}, {"state", state}}, kLoginSucceededPage, "c1"},
      {"first of repeated values",
       {{"code", "c1"}, {"code", "c2"}, {"state", state}, {"state", "x"}},
       kLoginSucceededPage,
       "c1"},
      {"no code", {{"state", state}}, kLoginFailedPage, ""},
      {"empty code", {{"code", ""}, {"state", state}}, kLoginFailedPage, ""},
      {"wrong state", {{"code", "c1"}, {"state", "other"}}, kLoginFailedPage, ""},
      {"state with extra text", {{"code", "c1"}, {"state", state + "x"}}, kLoginFailedPage, ""},
      {"no state", {{"code", "c1"}}, kLoginFailedPage, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    auto queue = std::make_shared<HandoffQueue>(1);
    callbackEndpoint endpoint(state, queue, std::make_shared<platform::term::MarkupPrinter>(out));
    CallbackAnswer answer = endpoint.ServeHTTP(c.query);
    EXPECT_EQ(answer.status, 200) << c.name;
    EXPECT_EQ(answer.body, c.page) << c.name;
    EXPECT_EQ(endpoint.Code(), c.code) << c.name;
    EXPECT_EQ(out.str(), c.code.empty() ? "" : kSuccess) << c.name;
    auto message = queue->TryReceive();
    ASSERT_TRUE(message) << c.name << ": every first request ends the wait";
    EXPECT_FALSE(*message) << c.name << ": the message carries no error";
  }
}

TEST(CallbackEndpoint, LaterRequestsChangeNothingAndNeverBlock) {
  std::ostringstream out;
  auto queue = std::make_shared<HandoffQueue>(1);
  callbackEndpoint endpoint("s", queue, std::make_shared<platform::term::MarkupPrinter>(out));
  endpoint.ServeHTTP({{"state", "s"}});
  // The queue is full and nobody reads it: these must return all the same.
  EXPECT_EQ(endpoint.ServeHTTP({{"code", "late"}, {"state", "s"}}).body, kLoginSucceededPage);
  queue->Close();
  endpoint.ServeHTTP({{"code", "later"}, {"state", "s"}});
  EXPECT_EQ(endpoint.Code(), "");
  EXPECT_EQ(out.str(), "") << "only the request that ends the wait reports success";
}

TEST(ConstantTimeEquals, ComparesWholeValues) {
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_TRUE(constantTimeEquals("", ""));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "ab"));
  EXPECT_FALSE(constantTimeEquals("", "a"));
  EXPECT_FALSE(constantTimeEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(GenerateRandomString, UrlSafeBase64WithoutPadding) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto s = generateRandomString(32);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 43u);
    EXPECT_EQ(s->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << *s;
    seen.insert(*s);
  }
  EXPECT_EQ(seen.size(), 64u) << "values must not repeat";
  EXPECT_EQ(generateRandomString(1)->size(), 2u);
  EXPECT_EQ(generateRandomString(3)->size(), 4u);
}

}  // namespace
}  // namespace sdk::auth
