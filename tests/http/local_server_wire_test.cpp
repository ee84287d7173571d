// LocalServer as a client meets it on the wire: requests in many small pieces, bodies, the
// limits on what a client may send, and the connection limit.
#include <gtest/gtest.h>

#include <netinet/tcp.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "platform/http/local_server.h"
#include "platform/sync/channel.h"
#include "support/files.h"
#include "support/sockets.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using qel::authtest::Connect;
using qel::authtest::FreePort;

// The limits the server sets on the request head and on a body it reads.
constexpr std::size_t kHeadLimit = 1 << 20;
// 64 << 10 is 65536. The table below sends exactly that many bytes and expects the handler to run,
// then one more and expects a 413 with the handler left alone.
constexpr std::size_t kBodyLimit = 64 << 10;

// A handler that records what it was given. The handler keeps a pointer to this object, so a
// Counted is declared before the server that uses it and thus outlives it.
struct Counted {
  std::mutex mu;
  int calls = 0;
  Values last;
  LocalHandler Handler() {
    return [this](const Values& q) {
      // The handler runs on a thread of the server while the test reads the count on its own, so
      // both sides take the lock.
      std::lock_guard lock(mu);
      ++calls;
      last = q;
      return LocalAnswer{200, "handled\n"};
    };
  }
  int Calls() {
    std::lock_guard lock(mu);
    return calls;
  }
};

// What the server sends until it closes the connection (at most 20 seconds).
std::string readAll(int fd) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The wait is cut into slices of 100 ms so that the deadline is looked at again even when the
    // server stays silent. A connection that is never closed then ends in a failed comparison, not
    // in a hanging test.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    // Zero means the server closed the connection and a negative result is an error. Either way
    // the bytes that came before are returned, so an answer cut short shows up in the comparison.
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// Sends request in pieces of `piece` bytes, each its own packet (all at once for 0), and reads
// the answer to the end.
std::string exchange(std::uint16_t port, std::string_view request, std::size_t piece) {
  const int fd = Connect("127.0.0.1", port);
  // No answer of the server can equal this text, so a failed connection fails the caller's
  // comparison.
  if (fd < 0) return "<refused>";
  // Without TCP_NODELAY the kernel may hold back small writes and join them, and the server would
  // no longer meet the pieces one by one.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  while (!request.empty()) {
    const std::size_t n = piece == 0 ? request.size() : std::min(piece, request.size());
    // A server that refuses a request may close before it has been sent in full. MSG_NOSIGNAL
    // turns the resulting SIGPIPE into an error return, and the loop then stops sending but still
    // reads the answer.
    const ssize_t sent = ::send(fd, request.data(), n, MSG_NOSIGNAL);
    if (sent <= 0) break;
    // send may take fewer bytes than asked for, so the request advances by what was really sent.
    request.remove_prefix(static_cast<std::size_t>(sent));
    if (piece != 0) std::this_thread::sleep_for(1ms);
  }
  std::string got = readAll(fd);
  ::close(fd);
  return got;
}

// The full answer expected, byte for byte, header order included. The length is that of body even
// when withBody is false: for HEAD, "handled\n" gives Content-Length: 8 and nothing after the
// blank line.
std::string answer(std::string_view statusLine, std::string_view body, bool withBody = true) {
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      statusLine, body.size(), withBody ? body : "");
}

// A GET whose head is exactly `size` bytes long, padded in one header field.
std::string headOfSize(std::size_t size) {
  const std::string start = "GET /oidc/callback?code=big HTTP/1.1\r\nX-Pad: ";
  const std::string end = "\r\n\r\n";
  // The closing blank line counts towards the head. start has 45 bytes and end 4, so a size of
  // 1048576 takes 1048527 bytes of padding. A size below 49 would wrap the unsigned subtraction.
  return start + std::string(size - start.size() - end.size(), 'a') + end;
}

TEST(LocalServerWire, RequestsAsSent) {
  const std::string handled = answer("200 OK", "handled\n");
  const std::string empty;
  struct Case {
    const char* name;
    std::string request;
    std::size_t piece;
    std::string answer;
    std::string code;  // the code the handler saw, empty when it was not called
  };
  // The accepted cases also show the decoding: "a+b" reaches the handler as "a b", and %61 in the
  // path is an "a", so the path still matches. The refused ones expect an empty body, except the
  // undecodable query, whose answer says what was wrong.
  const Case cases[] = {
      {"one byte per packet", "GET /oidc/callback?code=a+b&state=s HTTP/1.1\r\nHost: x\r\n\r\n", 1, handled, "a b"},
      {"bare line feeds", "GET /oidc/callback?code=lf HTTP/1.0\nHost: x\n\n", 0, handled, "lf"},
      {"escaped path", "GET /oidc/c%61llback?code=esc HTTP/1.1\r\n\r\n", 0, handled, "esc"},
      {"HEAD: the length without the body", "HEAD /oidc/callback?code=h HTTP/1.1\r\n\r\n", 0,
       answer("200 OK", "handled\n", false), "h"},
      {"POST body in pieces, read and discarded",
       "POST /oidc/callback?code=p HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello world", 3, handled, "p"},
      {"body at the limit",
       fmt::format("PUT /oidc/callback?code=full HTTP/1.1\r\nContent-Length: {}\r\n\r\n{}", kBodyLimit,
                   std::string(kBodyLimit, 'b')),
       0, handled, "full"},
      {"body over the limit",
       fmt::format("POST /oidc/callback?code=over HTTP/1.1\r\nContent-Length: {}\r\n\r\n{}", kBodyLimit + 1,
                   std::string(kBodyLimit + 1, 'b')),
       0, answer("413 Payload Too Large", ""), empty},
      {"body of unknown length", "POST /oidc/callback?code=te HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       0, answer("411 Length Required", ""), empty},
      {"head at the limit", headOfSize(kHeadLimit), 0, handled, "big"},
      {"head over the limit", headOfSize(kHeadLimit + 1), 0, answer("431 Request Header Fields Too Large", ""), empty},
      {"request line without version", "GET /oidc/callback?code=v\r\n\r\n", 0, answer("400 Bad Request", ""), empty},
      {"HTTP/2.0", "GET /oidc/callback?code=v HTTP/2.0\r\n\r\n", 0, answer("505 HTTP Version Not Supported", ""),
       empty},
      {"conflicting lengths",
       "POST /oidc/callback?code=cl HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 0,
       answer("400 Bad Request", ""), empty},
      {"folded header line", "GET /oidc/callback?code=f HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", 0,
       answer("400 Bad Request", ""), empty},
      {"other path", "GET /oidc/callbackx?code=o HTTP/1.1\r\n\r\n", 0, answer("404 Not Found", ""), empty},
      {"undecodable query", "GET /oidc/callback?code=%zz HTTP/1.1\r\n\r\n", 0,
       answer("400 Bad Request", "invalid URL escape \"%zz\"\n"), empty},
  };
  for (const auto& c : cases) {
    // A new recorder and a new server for each case, so that the count and the last values belong
    // to this one request.
    Counted counted;
    const std::uint16_t port = FreePort();
    // The first case sends 57 bytes with a pause of 1 ms after each. The deadline of 20 seconds
    // leaves ample room for that.
    auto server = LocalServer::Listen({.port = port, .path = "/oidc/callback", .requestDeadline = 20s},
                                      counted.Handler(), nullptr);
    ASSERT_TRUE(server) << c.name << ": " << server.error().Text();
    EXPECT_EQ(exchange(port, c.request, c.piece), c.answer) << c.name;
    // The shutdown comes before the checks because counted.last is read below without the lock,
    // which needs the handler to be finished.
    ASSERT_FALSE((*server)->Shutdown());
    EXPECT_EQ(counted.Calls(), c.code.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(FirstValue(counted.last, "code"), c.code) << c.name;
  }
}

// A client that announces its body waits for the go-ahead before sending it.
TEST(LocalServerWire, ExpectContinue) {
  Counted counted;
  const std::uint16_t port = FreePort();
  auto server = LocalServer::Listen({.port = port, .path = "/oidc/callback"}, counted.Handler(), nullptr);
  ASSERT_TRUE(server) << server.error().Text();
  const int fd = Connect("127.0.0.1", port);
  ASSERT_GE(fd, 0);
  const std::string head = "POST /oidc/callback?code=x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  const std::string goAhead = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string got(goAhead.size(), '\0');
  // MSG_WAITALL waits for all 25 bytes of the interim answer. Asking for no more than that leaves
  // the final answer in the socket for readAll.
  ASSERT_EQ(::recv(fd, got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, goAhead);
  EXPECT_EQ(counted.Calls(), 0) << "the handler waits for the whole request";
  ASSERT_EQ(::send(fd, "hello", 5, MSG_NOSIGNAL), 5);
  EXPECT_EQ(readAll(fd), answer("200 OK", "handled\n"));
  ::close(fd);
  ASSERT_FALSE((*server)->Shutdown());
  EXPECT_EQ(counted.Calls(), 1);
}

// Handlers that block until released, counting how many run at once.
struct Gate {
  std::mutex mu;
  int running = 0;
  // The highest value running has reached. It catches an overlap too short for a look at Running()
  // to see.
  int most = 0;
  // One value lets one handler go. Values are buffered, so a release may be sent before the
  // handler that will take it has started.
  platform::sync::Channel<bool> release{64};
  LocalHandler Handler() {
    return [this](const Values&) {
      {
        std::lock_guard lock(mu);
        most = std::max(most, ++running);
      }
      // The wait happens outside the lock. Holding it here would keep other handlers from being
      // counted and would block Running().
      release.Receive();
      std::lock_guard lock(mu);
      --running;
      return LocalAnswer{200, "released\n"};
    };
  }
  int Running() {
    std::lock_guard lock(mu);
    return running;
  }
};

TEST(LocalServerWire, ConnectionsBeyondTheLimitWaitTheirTurn) {
  Gate gate;
  const std::uint16_t port = FreePort();
  auto server =
      LocalServer::Listen({.port = port, .path = "/oidc/callback", .maxConnections = 2}, gate.Handler(), nullptr);
  ASSERT_TRUE(server) << server.error().Text();
  std::vector<std::string> answers(3);
  std::vector<std::thread> clients;
  for (auto& a : answers) {
    // Each client writes to its own element, and the vector is not resized while they run, so the
    // references stay valid without a lock.
    clients.emplace_back([&a, port] { a = exchange(port, "GET /oidc/callback HTTP/1.1\r\n\r\n", 0); });
  }
  ASSERT_TRUE(qel::testing::WaitFor([&] { return gate.Running() == 2; }));
  // That something does not happen can't be waited for, so a third connection gets 200 ms to show
  // itself.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(gate.Running(), 2) << "a third connection was served beyond the limit";
  // Three releases for two waiting handlers: the third stays in the channel for the connection
  // that is served once a place is free.
  for (int i = 0; i < 3; ++i) gate.release.TrySend(true);
  for (auto& t : clients) t.join();
  ASSERT_FALSE((*server)->Shutdown());
  for (const auto& a : answers) EXPECT_EQ(a, answer("200 OK", "released\n"));
  std::lock_guard lock(gate.mu);
  // Covers the hand-over too: the third handler must not have started while the first two were
  // both still counted.
  EXPECT_EQ(gate.most, 2);
}

TEST(LocalServerWire, ShutdownWaitsForTheAnswerUnderWay) {
  Gate gate;
  const std::uint16_t port = FreePort();
  auto server = LocalServer::Listen({.port = port, .path = "/oidc/callback"}, gate.Handler(), nullptr);
  ASSERT_TRUE(server) << server.error().Text();
  std::string got;
  std::thread client([&] { got = exchange(port, "GET /oidc/callback HTTP/1.1\r\n\r\n", 0); });
  ASSERT_TRUE(qel::testing::WaitFor([&] { return gate.Running() == 1; }));
  std::atomic<bool> returned{false};
  // Shutdown is called on a thread of its own because it should block here. On the test's thread
  // it would never get to the release below that lets the handler finish.
  std::thread stopper([&] {
    EXPECT_FALSE((*server)->Shutdown());
    returned = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned.load()) << "the shutdown did not wait for the request being answered";
  gate.release.TrySend(true);
  stopper.join();
  // Joining the client makes its write to got visible here, so the comparison below needs no lock.
  client.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(got, answer("200 OK", "released\n"));
}

}  // namespace
}  // namespace platform::http
