/*
 * Drives the callback handler directly, without a server, and checks the random text generator.
 * The handler answers with a page and, when a request decides the login, puts one message into a
 * queue that the waiting login would read: an empty error for success, a filled one for refusal.
 * Here the test reads the queue itself, so it can tell "still waiting" from "ended".
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "sdk/auth/callback.h"
#include "sdk/auth/random.h"

namespace sdk::auth {
namespace {

// Bold and green are switched on before the word, and the reset follows the newline.
constexpr std::string_view kSuccess = "\x1b[1m\x1b[32mSuccess!\n\x1b[0m";

using QueryParams = platform::http::Values;

// What a request to the callback does to the waiting login.
enum class Ends { NotYet, WithSuccess, WithError };

TEST(CallbackEndpoint, OnlyARequestWithTheStateDecides) {
  struct Case {
    const char* name;
    QueryParams query;
    std::string_view page;
    Ends ends;
    std::string code;
    std::string error;  // the error that ends the login
  };
  const std::string state = "the-state";
  // The state must match as a whole: "the-statex" is ignored just like a missing state. With the
  // right state, a missing or empty code ends the login as a refusal. The provider's texts are
  // quoted in the error, so an escape character shows up as \x1b and cannot act on the terminal.
  const Case cases[] = {
      {"code and state", {{"code", {"c1"}}, {"state", {state}}}, kLoginSucceededPage, Ends::WithSuccess, "c1", ""},
      {"first of repeated values",
       {{"code", {"c1", "c2"}}, {"state", {state, "x"}}},
       kLoginSucceededPage,
       Ends::WithSuccess,
       "c1",
       ""},
      {"the provider refused",
       {{"error", {"access_denied"}}, {"error_description", {"the user denied the login"}}, {"state", {state}}},
       kLoginFailedPage,
       Ends::WithError,
       "",
       "the identity provider refused the login: \"access_denied\" \"the user denied the login\""},
      {"refusal with control characters",
       {{"error", {"x\x1b[31m"}}, {"state", {state}}},
       kLoginFailedPage,
       Ends::WithError,
       "",
       "the identity provider refused the login: \"x\\x1b[31m\""},
      {"empty code, no reason",
       {{"code", {""}}, {"state", {state}}},
       kLoginFailedPage,
       Ends::WithError,
       "",
       "the identity provider refused the login"},
      {"wrong state", {{"code", {"c1"}}, {"state", {"other"}}}, kLoginFailedPage, Ends::NotYet, "", ""},
      {"state with extra text", {{"code", {"c1"}}, {"state", {state + "x"}}}, kLoginFailedPage, Ends::NotYet, "", ""},
      {"no state", {{"code", {"c1"}}}, kLoginFailedPage, Ends::NotYet, "", ""},
      {"refusal without the state", {{"error", {"access_denied"}}}, kLoginFailedPage, Ends::NotYet, "", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // One slot is enough, since a single message ends the wait.
    auto queue = std::make_shared<HandoffQueue>(1);
    callbackEndpoint endpoint(state, queue, std::make_shared<platform::term::MarkupPrinter>(out));
    auto answer = endpoint.ServeHTTP(c.query);
    // Refused and ignored requests also get status 200; the page alone tells them apart.
    EXPECT_EQ(answer.status, 200) << c.name;
    EXPECT_EQ(answer.body, c.page) << c.name;
    EXPECT_EQ(endpoint.Code(), c.code) << c.name;
    EXPECT_EQ(out.str(), c.ends == Ends::WithSuccess ? kSuccess : "") << c.name;
    // Two layers: no value means that nothing was sent, while a value holding an empty error means
    // success.
    auto message = queue->TryReceive();
    ASSERT_EQ(message.has_value(), c.ends != Ends::NotYet) << c.name;
    if (c.ends == Ends::NotYet) {
      // The login is still waiting, and the real redirect still gets through.
      EXPECT_EQ(endpoint.ServeHTTP({{"code", {"real"}}, {"state", {state}}}).body, kLoginSucceededPage) << c.name;
      EXPECT_EQ(endpoint.Code(), "real") << c.name;
      message = queue->TryReceive();
      ASSERT_TRUE(message) << c.name;
      EXPECT_FALSE(*message) << c.name;
      continue;
    }
    // For a success the expected text is empty, which is the text of an empty error.
    EXPECT_EQ(message->Text(), c.error) << c.name;
  }
}

TEST(CallbackEndpoint, LaterRequestsChangeNothingAndNeverBlock) {
  std::ostringstream out;
  auto queue = std::make_shared<HandoffQueue>(1);
  callbackEndpoint endpoint("s", queue, std::make_shared<platform::term::MarkupPrinter>(out));
  // A matching state without a code is a refusal, so this request takes the only slot in the
  // queue.
  endpoint.ServeHTTP({{"state", {"s"}}});
  // The queue is full and nobody reads it: these must return all the same.
  EXPECT_EQ(endpoint.ServeHTTP({{"code", {"late"}}, {"state", {"s"}}}).body, kLoginSucceededPage);
  // The login may be gone when a late request arrives, so sending to a closed queue must be
  // harmless too.
  queue->Close();
  endpoint.ServeHTTP({{"code", {"later"}}, {"state", {"s"}}});
  // The first request decided the login; codes that come later are not kept.
  EXPECT_EQ(endpoint.Code(), "");
  EXPECT_EQ(out.str(), "") << "only the request that ends the wait reports success";
}

TEST(GenerateRandomString, UrlSafeBase64WithoutPadding) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto s = generateRandomString(32);
    ASSERT_TRUE(s);
    // 32 bytes are 256 bits, and at six bits a character that gives 43 characters. By the same
    // count 1 byte gives 2 and 3 bytes give 4, as checked below.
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
