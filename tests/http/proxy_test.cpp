/*
 * Checks which proxy a URL is sent through, from the environment variables to the request on the
 * wire. ProxyConfigFrom turns variables into a ProxyConfig, ProxyFor applies that to one URL, and
 * ProxyFromEnvironment joins the two into a function of the kind PooledTransport asks through its
 * settings. An empty result means a direct connection. The last test lets a local server play the
 * proxy, so it needs no outside network.
 */
#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/transport.h"
#include "support/http_test_server.h"

namespace platform::http {
namespace {

TEST(ProxyFor, ChoosesBySchemeAndHonoursNoProxy) {
  ProxyConfig cfg{"proxy.test:3128", "https://secure-proxy.test", "internal.test, .corp.test,10.0.0.0/8,api.test:8443"};
  struct Case {
    const char* url;
    const char* want;
  };
  const Case cases[] = {
      {"http://example.com/x", "http://proxy.test:3128"},
      {"https://example.com/x", "https://secure-proxy.test"},
      {"http://localhost:8080/", ""},
      {"http://127.0.0.1:9/", ""},
      {"http://[::1]:9/", ""},
      {"http://internal.test/", ""},
      {"http://a.internal.test/", ""},
      {"http://notinternal.test/", "http://proxy.test:3128"},
      {"http://x.corp.test/", ""},
      {"http://corp.test/", ""},
      {"http://10.1.2.3/", ""},
      {"http://11.1.2.3/", "http://proxy.test:3128"},
      {"https://api.test:8443/", ""},
      {"https://api.test/", "https://secure-proxy.test"},
  };
  for (const auto& c : cases) {
    auto url = ParseUrl(c.url);
    ASSERT_TRUE(url);
    auto got = ProxyFor(cfg, *url);
    ASSERT_TRUE(got) << c.url;
    EXPECT_EQ(*got, c.want) << c.url;
  }
  EXPECT_EQ(*ProxyFor({"p:1", "", "*"}, *ParseUrl("http://anything/")), "");
  EXPECT_EQ(*ProxyFor({"p:1", "", ""}, *ParseUrl("https://anything/")), "") << "no proxy for TLS given";
  // A scheme without a host is an error, not a direct connection, so a mistyped setting does not
  // silently bypass the proxy.
  EXPECT_EQ(ProxyFor({"http://", "", ""}, *ParseUrl("http://h/")).error().Text(), R"(invalid proxy address "http://")");
}

TEST(ProxyConfigFrom, ReadsTheGivenEnvironmentUpperCaseFirst) {
  os::MapEnvironment env(
      {"http_proxy=lower:1", "HTTP_PROXY=upper:2", "HTTPS_PROXY=", "https_proxy=tls:3", "no_proxy=skip.test"});
  auto cfg = ProxyConfigFrom(env);
  EXPECT_EQ(cfg.httpProxy, "upper:2");
  EXPECT_EQ(cfg.httpsProxy, "tls:3") << "an empty upper-case value counts as unset";
  EXPECT_EQ(cfg.noProxy, "skip.test");

  // The settings are those of the environment given, each time they are made.
  auto chosen = ProxyFromEnvironment(env)(*ParseUrl("http://example.com/"));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, "http://upper:2");
  env.Set("HTTP_PROXY", "other:4");
  EXPECT_EQ(*ProxyFromEnvironment(env)(*ParseUrl("http://example.com/")), "http://other:4");
  EXPECT_EQ(*ProxyFromEnvironment(env)(*ParseUrl("http://skip.test/")), "");
}

TEST(DefaultTransportSettings, TakesTrustedRootsFromTheGivenEnvironment) {
  os::MapEnvironment env({"SSL_CERT_FILE=/roots/bundle.pem", "SSL_CERT_DIR=/roots/dir"});
  auto settings = DefaultTransportSettings(env);
  EXPECT_EQ(settings.envCaFile, "/roots/bundle.pem");
  EXPECT_EQ(settings.envCaDir, "/roots/dir");
  auto none = DefaultTransportSettings(os::MapEnvironment());
  EXPECT_EQ(none.envCaFile, "");
  EXPECT_EQ(none.envCaDir, "");
}

TEST(PooledTransport, SendsThroughTheChosenProxy) {
  std::string target;
  qel::testing::TestServer proxy;
  // The pattern takes any path because a proxy is sent the full URL as its target.
  proxy.server().Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    res.set_content("via proxy", "text/plain");
  });
  auto settings = DefaultTransportSettings();
  std::string proxyUrl = proxy.Url("");
  // The function refers to proxyUrl, which therefore has to live as long as the client uses the
  // transport.
  settings.proxy = [&](const Url&) -> Result<std::string> { return proxyUrl; };
  Client client{std::make_shared<PooledTransport>(settings), {}};
  // Names under .test are reserved and don't resolve in public DNS, so the answer can only come by
  // way of the proxy.
  auto req = Request::New("GET", "http://service.test/path?q=1");
  ASSERT_TRUE(req);
  auto res = client.Do(*req);
  ASSERT_TRUE(res) << res.error().Text();
  EXPECT_EQ(res->body, "via proxy");
  EXPECT_EQ(target, "http://service.test/path?q=1");
}

}  // namespace
}  // namespace platform::http
