#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/oauth2/transport.h"

namespace platform::oauth2 {
namespace {

class FixedSource final : public TokenSource {
 public:
  explicit FixedSource(Result<Token> token) : token_(std::move(token)) {}
  Result<Token> GetToken() override {
    ++calls;
    return token_;
  }
  int calls = 0;

 private:
  Result<Token> token_;
};

struct Recorder {
  std::vector<http::Request> sent;
  std::shared_ptr<http::RoundTripper> transport() {
    return std::make_shared<http::RoundTripperFunc>([this](http::Request& r) -> Result<http::Response> {
      sent.push_back(r);
      return http::Response{200, "200 OK", "HTTP/1.1", {}, ""};
    });
  }
};

TEST(OAuth2Transport, WritesTheAuthorizationHeader) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Bearer tok"}, {"bearer", "Bearer tok"}, {"BeArEr", "Bearer tok"}, {"mac", "MAC tok"},
      {"MAC", "MAC tok"}, {"basic", "Basic tok"},   {"BASIC", "Basic tok"},   {"DPoP", "DPoP tok"},
  };
  for (const auto& [type, want] : cases) {
    Recorder rec;
    Transport layer(rec.transport(), std::make_shared<FixedSource>(Token{"tok", type, "", {}}));
    http::Request req;
    req.url.scheme = "http";
    req.url.host = "h";
    req.header.Set("Authorization", "caller's own");
    req.header.Set("X-Other", "kept");
    ASSERT_TRUE(layer.RoundTrip(req)) << type;
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0].header.Values("Authorization"), std::vector<std::string>{want}) << type;
    EXPECT_EQ(rec.sent[0].header.Get("X-Other"), "kept");
    EXPECT_EQ(req.header.Get("Authorization"), "caller's own") << "the caller's request is left alone";
  }
}

TEST(OAuth2Transport, ATokenFailureSendsNothing) {
  Recorder rec;
  Error cause = NewError("oauth2: cannot fetch token: 401 Unauthorized");
  auto source = std::make_shared<FixedSource>(Fail(cause));
  Transport layer(rec.transport(), source);
  http::Client client{std::make_shared<Transport>(rec.transport(), source), {}};
  http::Request req;
  req.url.scheme = "https";
  req.url.host = "api.test";
  req.url.path = "/x";
  auto direct = layer.RoundTrip(req);
  ASSERT_FALSE(direct);
  EXPECT_TRUE(direct.error().SameAs(cause));
  auto viaClient = client.Do(req);
  ASSERT_FALSE(viaClient);
  EXPECT_EQ(viaClient.error().Text(), "Get \"https://api.test/x\": oauth2: cannot fetch token: 401 Unauthorized");
  EXPECT_TRUE(Is(viaClient.error(), cause));
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(source->calls, 2);
}

TEST(OAuth2Transport, AsksForATokenOnEveryRequest) {
  Recorder rec;
  auto source = std::make_shared<FixedSource>(Token{"t", "", "", {}});
  Transport layer(rec.transport(), source);
  http::Request req;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(layer.RoundTrip(req));
  EXPECT_EQ(source->calls, 3);
}

}  // namespace
}  // namespace platform::oauth2
