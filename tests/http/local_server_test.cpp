/*
 * Runs the local callback server on real sockets and checks what it answers, where it can be
 * reached and how it stops. A typical test takes a free port, starts a server through listen with
 * a Recorder as its handler, and talks to it with an HTTP client or a bare connection. Requests
 * are recorded while the server runs, so the record is read after Shutdown or under its mutex.
 * Slow senders are played by Trickler, whose progress the tests poll with WaitFor.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "platform/http/local_server.h"
#include "platform/sync/channel.h"
#include "support/files.h"
#include "support/process.h"
#include "support/sockets.h"

namespace platform::http {
namespace {

using qel::authtest::Connect;
using qel::authtest::FreePort;
using qel::authtest::ListeningSocket;
using qel::authtest::Trickler;
using qel::testing::WaitFor;

// Keeps the query of each request that reaches the handler. The handler holds a pointer to the
// recorder, so the recorder must outlive the server; the tests declare it first, which destroys it
// last.
struct Recorder {
  std::mutex mu;
  std::vector<Values> seen;
  LocalHandler Handler() {
    return [this](const Values& q) {
      std::lock_guard lock(mu);
      seen.push_back(q);
      return LocalAnswer{200, "handled\n"};
    };
  }
};

// Fixes the path for all tests. The deadline of 10 seconds is replaced where a test is about slow
// senders.
Result<std::unique_ptr<LocalServer>> listen(std::uint16_t port, LocalHandler handler,
                                            std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  return LocalServer::Listen({.port = port, .path = "/oidc/callback", .requestDeadline = deadline}, std::move(handler),
                             nullptr);
}

Result<std::unique_ptr<LocalServer>> listen(std::uint16_t port, Recorder& r) { return listen(port, r.Handler()); }

// Whether this process holds a listening TCP socket on port. The kernel's socket tables are
// matched against this process's own descriptors, so a freed port that another test takes
// meanwhile cannot change the answer (connecting to the port could).
bool listensHere(std::uint16_t port) {
  std::set<std::string> ours;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    // Cuts the inode number out of the link target: "socket:[12345]" has 14 characters, so 5 are
    // taken from position 8. A link that cannot be read gives an empty target and is passed over.
    if (target.starts_with("socket:[")) ours.insert(target.substr(8, target.size() - 9));
  }
  // The tables write the port as four upper-case hex digits after the address, so 8080 is looked
  // for as ":1F90".
  const std::string wantPort = fmt::format(":{:04X}", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // 0A is the listening state; a connection on the same port has another one and does not
      // count.
      if (state == "0A" && local.ends_with(wantPort) && ours.contains(inode)) return true;
    }
  }
  return false;
}

// An address of this machine that is not loopback, if it has one.
std::optional<std::string> outsideAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // An interface may come without an address, so the pointer is tested before the family is
    // read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char buf[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    found = buf;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(LocalServer, ServesThePathForEveryMethodAnd404Elsewhere) {
  Recorder r;
  const auto port = FreePort();
  auto server = listen(port, r);
  ASSERT_TRUE(server) << server.error().Text();
  httplib::Client client("127.0.0.1", port);
  // Sent as written, the way a browser follows a redirect.
  client.set_url_encode(false);
  // Both "%20" and "+" stand for a space here, and the repeated code must keep its two values in
  // order.
  auto get = client.Get("/oidc/callback?code=a%20b&state=s+t&code=2");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, "handled\n");
  auto post = client.Post("/oidc/callback?code=p", "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  auto other = client.Get("/other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  // "%zz" is no valid escape. The request is answered with 400 and does not reach the handler, so
  // only two of the four requests are recorded.
  auto malformed = client.Get("/oidc/callback?code=%zz");
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 400);
  // Shutdown returns an error, so false means success. It comes before the record is read without
  // the lock.
  ASSERT_FALSE((*server)->Shutdown());
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0]["code"], (std::vector<std::string>{"a b", "2"}));
  EXPECT_EQ(r.seen[0]["state"], std::vector<std::string>{"s t"}) << "a query is decoded as a form";
  EXPECT_EQ(r.seen[1]["code"], std::vector<std::string>{"p"});
}

TEST(LocalServer, ReachableOnLoopbackOnly) {
  Recorder r;
  const auto port = FreePort();
  auto server = listen(port, r);
  ASSERT_TRUE(server);
  int v4 = Connect("127.0.0.1", port);
  EXPECT_GE(v4, 0);
  ::close(v4);
  // Tries first whether this machine has an IPv6 loopback address at all.
  if (ListeningSocket probe("::1"); probe.ok()) {
    int v6 = Connect("::1", port);
    EXPECT_GE(v6, 0) << "the redirect to localhost may resolve to ::1";
    ::close(v6);
  }
  auto outside = outsideAddress();
  if (!outside) GTEST_SKIP() << "this machine has no address outside loopback";
  EXPECT_EQ(Connect(*outside, port), -1) << "the callback must not be reachable at " << *outside;
}

TEST(LocalServer, PortInUse) {
  struct Case {
    const char* name;
    std::string holder;
    std::string address;
  };
  // Only one of the two loopback addresses is taken in each case, and the start must fail although
  // the other is free.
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

TEST(LocalServer, SecondServerCannotShareThePort) {
  Recorder r;
  const auto port = FreePort();
  auto first = listen(port, r);
  ASSERT_TRUE(first);
  // The first server is still running. An option such as SO_REUSEPORT on both sockets would let
  // this one start too.
  auto second = listen(port, r);
  ASSERT_FALSE(second) << "two logins must not share one callback port";
}

TEST(LocalServer, StartAndStopRepeatedly) {
  const auto port = FreePort();
  // All rounds use one port, so a stop that left it taken would make the next start fail. Even
  // rounds end with Shutdown, odd ones with Abandon.
  for (int i = 0; i < 50; ++i) {
    Recorder r;
    auto server = listen(port, r);
    ASSERT_TRUE(server) << "round " << i << ": " << server.error().Text();
    if (i % 2 == 0) {
      ASSERT_FALSE((*server)->Shutdown());
    } else {
      (*server)->Abandon();
    }
    EXPECT_FALSE(listensHere(port)) << "round " << i << ": still listening";
  }
}

TEST(LocalServer, AbandonDoesNotWaitForARequestInProgress) {
  // entered tells the test that the handler is running, and release holds the handler until the
  // test lets it go. With room for one value, neither sender needs a receiver already waiting.
  platform::sync::Channel<bool> entered(1);
  platform::sync::Channel<bool> release(1);
  LocalHandler slow = [&](const Values&) {
    entered.TrySend(true);
    release.Receive();
    return LocalAnswer{200, "late\n"};
  };
  const auto port = FreePort();
  auto server = listen(port, slow);
  ASSERT_TRUE(server);
  std::string got;
  std::thread client([&] {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Get("/oidc/callback");
    got = res ? res->body : "<no answer>";
  });
  ASSERT_TRUE(entered.ReceiveUntil(platform::sync::SteadyClock::now() + std::chrono::seconds(20)));
  EXPECT_TRUE(listensHere(port)) << "listening while the request is in progress";
  // Waiting here for the handler would never end: it is released only afterwards.
  (*server)->Abandon();
  EXPECT_FALSE(listensHere(port)) << "no longer listening";
  release.TrySend(true);
  client.join();
  // Read only after the join, since the client's thread writes it.
  EXPECT_EQ(got, "late\n") << "a request in progress still finishes";
}

// Connections that send a byte now and then used to hold a worker each for ever, because every
// byte restarted the time-out: the whole request is bounded now, and a handful of them leave
// the server free for the real request.
TEST(LocalServer, TricklingConnectionsNeitherLastNorStarveOthers) {
  Recorder r;
  const auto port = FreePort();
  // Three seconds leave time for the real request while the slow ones are open, and still let the
  // test see those cut.
  auto server = listen(port, r.Handler(), std::chrono::seconds(3));
  ASSERT_TRUE(server) << server.error().Text();
  std::vector<std::unique_ptr<Trickler>> slow;
  for (int i = 0; i < 8; ++i) slow.push_back(std::make_unique<Trickler>("127.0.0.1", port));
  ASSERT_TRUE(WaitFor([&] {
    return std::all_of(slow.begin(), slow.end(), [](const auto& t) { return t->Sent() >= 3; });
  })) << "every slow connection is being served";

  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/oidc/callback?code=c&state=s");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, "handled\n");
  for (const auto& t : slow) EXPECT_FALSE(t->Cut()) << "the real request came well within the deadline";

  EXPECT_TRUE(WaitFor([&] { return std::all_of(slow.begin(), slow.end(), [](const auto& t) { return t->Cut(); }); }))
      << "a connection that keeps sending must still end at the deadline";
  // The server is still running here, so the record is read under the lock.
  std::lock_guard lock(r.mu);
  EXPECT_EQ(r.seen.size(), 1u) << "no trickled request reaches the handler";
}

TEST(LocalServer, ShutdownDropsConnectionsStillSendingTheirRequest) {
  Recorder r;
  const auto port = FreePort();
  // With a deadline of ten minutes, a cut seen within this test comes from the shutdown and not
  // from the time-out.
  auto server = listen(port, r.Handler(), std::chrono::minutes(10));
  ASSERT_TRUE(server);
  Trickler slow("127.0.0.1", port);
  ASSERT_TRUE(WaitFor([&] { return slow.Sent() >= 3; }));
  platform::sync::Channel<bool> done(1);
  std::thread stopper([&] {
    // A failed ASSERT leaves only this lambda; done then stays empty and the test reports it
    // below.
    ASSERT_FALSE((*server)->Shutdown());
    done.TrySend(true);
  });
  // Taken before the join, which lasts as long as Shutdown does, so a shutdown that ends too late
  // is still reported.
  const bool returned = done.ReceiveUntil(platform::sync::SteadyClock::now() + std::chrono::seconds(20)).has_value();
  stopper.join();
  EXPECT_TRUE(returned) << "the shutdown waited for a request that was still arriving";
  EXPECT_TRUE(WaitFor([&] { return slow.Cut(); }));
}

}  // namespace
}  // namespace platform::http
