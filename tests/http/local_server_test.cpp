#include <gtest/gtest.h>

#include <httplib.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <thread>

#include <fmt/format.h>

#include "auth/sockets.h"
#include "auth/temp_dir.h"
#include "sdk/auth/callback_server.h"

namespace sdk::auth {
namespace {

using qel::authtest::Connect;
using qel::authtest::FreePort;
using qel::authtest::ListeningSocket;

using Failures = platform::sync::Channel<platform::Error>;

struct Recorder {
  std::mutex mu;
  std::vector<QueryParams> seen;
  CallbackHandler Handler() {
    return [this](const QueryParams& q) {
      std::lock_guard lock(mu);
      seen.push_back(q);
      return CallbackAnswer{200, "handled\n"};
    };
  }
};

platform::Result<std::unique_ptr<CallbackServer>> listen(std::uint16_t port, Recorder& r) {
  return CallbackServer::Listen(port, "/oidc/callback", r.Handler(), std::make_shared<Failures>(1));
}

// An address of this machine that is not loopback, if it has one.
std::optional<std::string> outsideAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char buf[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    found = buf;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(CallbackServer, ServesThePathForEveryMethodAnd404Elsewhere) {
  Recorder r;
  const auto port = FreePort();
  auto server = listen(port, r);
  ASSERT_TRUE(server) << server.error().Text();
  httplib::Client client("127.0.0.1", port);
  auto get = client.Get("/oidc/callback?code=a%20b&state=s&code=2");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, "handled\n");
  auto post = client.Post("/oidc/callback?code=p", "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  auto other = client.Get("/other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  ASSERT_FALSE((*server)->Shutdown());
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0].find("code")->second, "a b");
  EXPECT_EQ(r.seen[0].count("code"), 2u);
  EXPECT_EQ(r.seen[1].find("code")->second, "p");
}

TEST(CallbackServer, ReachableOnLoopbackOnly) {
  Recorder r;
  const auto port = FreePort();
  auto server = listen(port, r);
  ASSERT_TRUE(server);
  int v4 = Connect("127.0.0.1", port);
  EXPECT_GE(v4, 0);
  ::close(v4);
  if (ListeningSocket probe("::1"); probe.ok()) {
    int v6 = Connect("::1", port);
    EXPECT_GE(v6, 0) << "the redirect to localhost may resolve to ::1";
    ::close(v6);
  }
  auto outside = outsideAddress();
  if (!outside) GTEST_SKIP() << "this machine has no address outside loopback";
  EXPECT_EQ(Connect(*outside, port), -1) << "the callback must not be reachable at " << *outside;
}

TEST(CallbackServer, PortInUse) {
  struct Case {
    const char* name;
    std::string holder;
    std::string address;
  };
  const Case cases[] = {
      {"plain socket on IPv4", "127.0.0.1", "127.0.0.1"},
      {"plain socket on IPv6", "::1", "[::1]"},
  };
  for (const auto& c : cases) {
    ListeningSocket taken(c.holder);
    if (!taken.ok()) continue;  // no IPv6 here
    Recorder r;
    auto server = listen(taken.port(), r);
    ASSERT_FALSE(server) << c.name;
    EXPECT_EQ(server.error().Text(),
              fmt::format("listen tcp {}:{}: bind: address already in use", c.address, taken.port()))
        << c.name;
    EXPECT_EQ(Connect("127.0.0.1", taken.port()) >= 0, c.holder == "127.0.0.1")
        << c.name << ": a failed start must not leave a listener behind";
  }
}

TEST(CallbackServer, SecondServerCannotShareThePort) {
  Recorder r;
  const auto port = FreePort();
  auto first = listen(port, r);
  ASSERT_TRUE(first);
  auto second = listen(port, r);
  ASSERT_FALSE(second) << "two logins must not share one callback port";
}

TEST(CallbackServer, StartAndStopRepeatedly) {
  const auto port = FreePort();
  for (int i = 0; i < 50; ++i) {
    Recorder r;
    auto server = listen(port, r);
    ASSERT_TRUE(server) << "round " << i << ": " << server.error().Text();
    if (i % 2 == 0) {
      ASSERT_FALSE((*server)->Shutdown());
    } else {
      (*server)->Abandon();
    }
    EXPECT_EQ(Connect("127.0.0.1", port), -1) << "round " << i << ": still listening";
  }
}

TEST(CallbackServer, AbandonDoesNotWaitForARequestInProgress) {
  platform::sync::Channel<bool> entered(1);
  platform::sync::Channel<bool> release(1);
  CallbackHandler slow = [&](const QueryParams&) {
    entered.TrySend(true);
    release.Receive();
    return CallbackAnswer{200, "late\n"};
  };
  const auto port = FreePort();
  auto server = CallbackServer::Listen(port, "/oidc/callback", slow, std::make_shared<Failures>(1));
  ASSERT_TRUE(server);
  std::string got;
  std::thread client([&] {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Get("/oidc/callback");
    got = res ? res->body : "<no answer>";
  });
  ASSERT_TRUE(entered.ReceiveUntil(platform::sync::SteadyClock::now() + std::chrono::seconds(20)));
  // Waiting here for the handler would never end: it is released only afterwards.
  (*server)->Abandon();
  EXPECT_EQ(Connect("127.0.0.1", port), -1) << "no longer listening";
  release.TrySend(true);
  client.join();
  EXPECT_EQ(got, "late\n") << "a request in progress still finishes";
}

}  // namespace
}  // namespace sdk::auth
