/*
 * Runs the pooled HTTP transport against servers on the loopback interface and checks what goes
 * over the wire and what comes back. A typical test starts a server, builds a Request with
 * makeRequest, wraps a transport with clientOver and calls Do; the server's connection count and
 * the transport's idle count then show how the pool behaved. Handlers run on server threads and
 * write into locals of the test, so those locals are declared before the server and outlive it.
 * Gate keeps a handler waiting for the timeout and cancellation tests, RecordingSink collects
 * streamed bodies, and CannedServer sends raw bytes where the exact framing matters.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/http/client.h"
#include "platform/http/transport.h"
#include "support/http_test_server.h"

namespace platform::http {
namespace {

using qel::testing::SelfSignedCert;
using qel::testing::TempDir;
using qel::testing::TestServer;

// Holds a handler until the test releases it; the test can wait until the handler has begun.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  // Both flags are guarded by mu and are never reset, so a Gate serves one hold. Because they stay
  // set, a release that comes before hold, or an entry that comes before waitEntered, is not lost.
  bool entered = false;
  bool released = false;

  void hold() {
    std::unique_lock lock(mu);
    entered = true;
    cv.notify_all();
    // The 20 second bound lets the handler return even if the test stops at a failed assertion
    // before it calls release, so the server thread is not held for good.
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
  }
  bool waitEntered() {
    std::unique_lock lock(mu);
    // Gives false if no handler has entered within 20 seconds, so the caller can assert on it
    // instead of hanging.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
};

Request makeRequest(const std::string& method, const std::string& url, std::string body = "") {
  auto r = Request::New(method, url, std::move(body));
  // An ASSERT needs a function that returns void, so a URL that does not parse is recorded as a
  // failure here and the test goes on with an empty Request.
  EXPECT_TRUE(r) << url;
  return r ? *r : Request{};
}

Client clientOver(std::shared_ptr<RoundTripper> transport, Duration timeout = {}) {
  return Client{std::move(transport), timeout};
}

TEST(PooledTransport, SendsExactlyTheRequestAndReturnsTheAnswer) {
  std::string seen;
  TestServer srv;
  // The route is matched against the decoded path, while req.target below keeps the text as sent.
  // The request for /echo/a%20b therefore reaches this handler, and the target still shows %20.
  srv.server().Post("/echo/a b", [&](const httplib::Request& req, httplib::Response& res) {
    // The index 1 asks for the second X-Custom value, which proves that repeated headers arrive as
    // two values in the order they were added.
    seen = req.method + " " + req.target + " body=" + req.body + " ct=" + req.get_header_value("Content-Type") +
           " accept=" + (req.has_header("Accept") ? "yes" : "no") + " x=" + req.get_header_value("X-Custom") + "," +
           req.get_header_value("X-Custom", 1);
    res.status = 201;
    res.set_header("X-Answer", "42");
    res.set_content("made", "text/plain");
  });
  auto transport = DefaultPooledTransport();
  auto req = makeRequest("POST", srv.Url("/echo/a%20b?q=1"), "{\"k\":\"<&>\"}\n");
  // Header names are added in mixed case on purpose: both spellings must count as one name, giving
  // x=one,two on the server.
  req.header.Add("x-custom", "one");
  req.header.Add("X-CUSTOM", "two");
  req.header.Set("content-type", "application/json");
  auto res = clientOver(transport).Do(req);
  ASSERT_TRUE(res) << res.error().Text();
  EXPECT_EQ(res->statusCode, 201);
  EXPECT_EQ(res->status, "201 Created");
  EXPECT_EQ(res->body, "made");
  EXPECT_EQ(res->header.Get("x-answer"), "42");
  // Also pins down that no Accept header is added on the caller's behalf, and that the characters
  // <&> and the final newline of the body are sent as they are.
  EXPECT_EQ(seen, "POST /echo/a%20b?q=1 body={\"k\":\"<&>\"}\n ct=application/json accept=no x=one,two");
}

TEST(PooledTransport, ReusesOneConnectionWithinAPoolOnly) {
  TestServer srv;
  srv.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  auto first = DefaultPooledTransport();
  for (int i = 0; i < 2; ++i) {
    // A new Client is built for each request, so the reuse checked below can only come from the
    // transport they share.
    auto res = clientOver(first).Do(makeRequest("GET", srv.Url("/x")));
    ASSERT_TRUE(res) << res.error().Text();
  }
  EXPECT_EQ(srv.Connections(), 1u);
  // The connection is back in the pool once Do has returned, since the answer's body has been read
  // by then.
  EXPECT_EQ(first->IdleConnections(), 1);

  auto second = DefaultPooledTransport();
  ASSERT_TRUE(clientOver(second).Do(makeRequest("GET", srv.Url("/x"))));
  EXPECT_EQ(srv.Connections(), 2u) << "a second transport must not share the first one's pool";

  auto settings = DefaultTransportSettings();
  // With no idle slot a finished connection is closed instead of kept. Two requests then add two
  // connections to the two counted so far, which makes the 4 expected below.
  settings.maxIdleConnsPerHost = 0;
  auto noIdle = std::make_shared<PooledTransport>(settings);
  ASSERT_TRUE(clientOver(noIdle).Do(makeRequest("GET", srv.Url("/x"))));
  ASSERT_TRUE(clientOver(noIdle).Do(makeRequest("GET", srv.Url("/x"))));
  EXPECT_EQ(srv.Connections(), 4u) << "without idle slots every request needs a new connection";
}

TEST(PooledTransport, ARedirectIsAnAnswer) {
  bool followed = false;
  TestServer srv;
  srv.server().Get("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to", 302); });
  srv.server().Get("/to", [&](const httplib::Request&, httplib::Response&) { followed = true; });
  auto res = clientOver(DefaultPooledTransport()).Do(makeRequest("GET", srv.Url("/from")));
  ASSERT_TRUE(res) << res.error().Text();
  EXPECT_EQ(res->statusCode, 302);
  // The Location value is handed over as the server sent it, not resolved against the request URL.
  EXPECT_EQ(res->header.Get("Location"), "/to");
  EXPECT_FALSE(followed);
}

// Takes the bodies of 200 answers and keeps what it was handed.
struct RecordingSink final : BodySink {
  // One status code for each call of Begin, including answers whose body the sink declines.
  std::vector<int> heads;
  std::string taken;
  int pieces = 0;
  bool Begin(const Response& head) override {
    heads.push_back(head.statusCode);
    // Starts afresh for each answer, so taken holds the body of the latest one. The pieces counter
    // is not reset and runs on for the life of the sink.
    taken.clear();
    // Returning false declines the body, which then ends up in Response::body as it would without
    // a sink.
    return head.statusCode == 200;
  }
  void Write(std::string_view piece) override {
    taken += piece;
    ++pieces;
  }
};

TEST(PooledTransport, ABodySinkGetsTheBodiesItTakesAsTheyArrive) {
  std::string big;
  // Appends {"n":0},{"n":1}, and so on until the text reaches 1 MiB (1048576 bytes), too much to
  // arrive in a single piece. The doubled braces are how fmt writes a literal brace.
  for (int i = 0; big.size() < (1u << 20); ++i) big += fmt::format("{{\"n\":{}}},", i);
  TestServer srv;
  srv.server().Get("/big",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/json"); });
  srv.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& out) {
      // The offset is the number of bytes produced so far. The provider writes ten bytes at
      // offsets 0, 10 and 20, and at 30 it ends the body, which gives the 30 digits expected in
      // the table.
      if (offset < 30) {
        out.write("0123456789", 10);
      } else {
        out.done();
      }
      // True keeps the answer going; false would make the server break it off.
      return true;
    });
  });
  srv.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("nope", "text/plain");
  });
  auto transport = DefaultPooledTransport();
  const struct {
    std::string path;
    int status;
    std::string body;
    bool taken;
  } cases[] = {{"/big", 200, big, true},
               {"/chunked", 200, "012345678901234567890123456789", true},
               {"/missing", 404, "nope", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Declared before the request because the request only stores a pointer to it; the sink has to
    // live until Do has returned.
    RecordingSink sink;
    auto req = makeRequest("GET", srv.Url(c.path));
    req.bodySink = &sink;
    auto res = clientOver(transport).Do(req);
    ASSERT_TRUE(res) << res.error().Text();
    EXPECT_EQ(res->statusCode, c.status);
    // For /missing this is {404}: the sink is asked about that answer too, and its refusal decides
    // where the body goes.
    EXPECT_EQ(sink.heads, std::vector<int>{c.status}) << "one head per answer";
    EXPECT_EQ(res->bodyTaken, c.taken);
    // A body goes to one place only. For /chunked the 30 digits are in sink.taken and res->body is
    // empty; for /missing "nope" is in res->body and the sink has nothing.
    EXPECT_EQ(c.taken ? sink.taken : res->body, c.body);
    EXPECT_EQ(c.taken ? res->body : sink.taken, "");
  }
  // A fresh sink, so that the piece count belongs to this one request.
  RecordingSink sink;
  auto req = makeRequest("GET", srv.Url("/big"));
  req.bodySink = &sink;
  ASSERT_TRUE(clientOver(transport).Do(req));
  EXPECT_GT(sink.pieces, 1) << "a large body comes in pieces, not gathered first";
  // Covers the four requests above: a body of known length, a chunked one, a declined 404 and the
  // large one again. Each has to be read to its end before the next can use the same connection.
  EXPECT_EQ(srv.Connections(), 1u) << "a connection whose body went to a sink is reused";
}

// Answers one connection with the bytes given, whatever was asked, then closes it.
class CannedServer {
 public:
  explicit CannedServer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname
    // then reports which port was chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Listening starts before the constructor returns, so a client can connect even if the thread
    // has not reached accept yet.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no loopback socket";
    }
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses fd_ and answer_, which have to be set by then.
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      // Reads up to the blank line that ends the request head, which may come in several reads. A
      // request body is not waited for, so this suits requests without one, such as GET.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        // Zero means the client closed its side and a negative value is an error; neither will
        // bring more of the head.
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      (void)!::write(c, answer_.data(), answer_.size());
      ::close(c);
    });
  }
  ~CannedServer() {
    // Joins before closing, since the thread may still be using fd_ in accept. The thread ends
    // after it has served a connection, so a test has to make one request before the server goes
    // out of scope.
    thread_.join();
    ::close(fd_);
  }
  std::string Url() const { return fmt::format("http://127.0.0.1:{}/", port_); }

 private:
  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(PooledTransport, ABodySinkIsOfferedOnlyTheFinalAnswerAndOnlyOnce) {
  // An interim answer first, with a head of its own, then a chunked body with a trailer.
  CannedServer srv(
      "HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n"
      "Connection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\nX-T: done\r\n\r\n");
  RecordingSink sink;
  auto req = makeRequest("GET", srv.Url());
  req.bodySink = &sink;
  auto res = clientOver(DefaultPooledTransport()).Do(req);
  ASSERT_TRUE(res) << res.error().Text();
  EXPECT_EQ(res->statusCode, 200);
  // The 103 answer has a head too, but Begin must not see it: a sink that judged by the first
  // status would decline the body of the 200.
  EXPECT_EQ(sink.heads, std::vector<int>{200});
  EXPECT_TRUE(res->bodyTaken);
  // The chunks are "hello" (5 bytes) and " world" (6 bytes); sizes and line ends of the chunked
  // framing must not reach the sink.
  EXPECT_EQ(sink.taken, "hello world");
  EXPECT_EQ(res->header.Get("X-T"), "done") << "a trailer still reaches the header";
}

TEST(PooledTransport, FailuresNameMethodAndUrlAndKeepTheCause) {
  auto client = clientOver(DefaultPooledTransport());
  // Relies on nothing listening on port 1 of the loopback interface, so that the connection is
  // refused.
  auto res = client.Do(makeRequest("GET", "http://127.0.0.1:1/x"));
  ASSERT_FALSE(res);
  // Checks the start of the text only, as the rest of the connect message depends on the system.
  EXPECT_TRUE(res.error().Text().starts_with("Get \"http://127.0.0.1:1/x\": Failed to connect")) << res.error().Text();
  ASSERT_TRUE(res.error().Cause());
  // The text is the method and URL followed by the text of the cause, so a caller can print the
  // whole or unwrap the reason.
  EXPECT_TRUE(res.error().Text().ends_with(res.error().Cause().Text()));

  auto ftp = client.Do(makeRequest("DELETE", "ftp://h/x"));
  ASSERT_FALSE(ftp);
  EXPECT_EQ(ftp.error().Text(), "Delete \"ftp://h/x\": unsupported protocol scheme \"ftp\"");
}

struct TlsCase {
  const char* name;
  // An empty optional and a default TlsSettings are different inputs; the table expects both to
  // verify, and so to refuse the self-signed certificate.
  std::optional<TlsSettings> tls;  // caFile "CA" stands for the server's certificate file
  bool succeeds;
};

TEST(PooledTransport, VerifiesTlsServers) {
  SelfSignedCert cert;
  TempDir dir;
  cert.Write((dir / "ca.pem"));
  TestServer srv(&cert);
  srv.server().Get("/s",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  TlsSettings trusted;
  trusted.caFile = (dir / "ca.pem");
  TlsSettings insecure;
  insecure.insecureSkipVerify = true;
  const TlsCase cases[] = {
      {"trusted through caFile", trusted, true},
      {"system roots only", TlsSettings{}, false},
      {"no settings means default verification", std::nullopt, false},
      {"verification switched off", insecure, true},
  };
  for (const auto& c : cases) {
    // A new transport for each case, so that a connection accepted under one case's settings
    // cannot serve the next.
    auto transport = DefaultPooledTransport();
    transport->SetTls(c.tls);
    auto res = clientOver(transport).Do(makeRequest("GET", srv.Url("/s")));
    EXPECT_EQ(static_cast<bool>(res), c.succeeds) << c.name << ": " << (res ? "" : res.error().Text());
    if (res) {
      EXPECT_EQ(res->body, "secure") << c.name;
    }
  }
}

TEST(PooledTransport, ClientTimeoutEndsAWaitingRequest) {
  Gate gate;  // outlives the server, whose handler waits on it
  TestServer srv;
  srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response&) { gate.hold(); });
  // The 50 ms limit is far below the 20 s the handler may wait, so the client gives up first.
  auto client = clientOver(DefaultPooledTransport(), std::chrono::milliseconds(50));
  auto res = client.Do(makeRequest("GET", srv.Url("/slow")));
  // Lets the handler return at once; otherwise the server would have to wait for the rest of the
  // hold when it is torn down.
  gate.release();
  ASSERT_FALSE(res);
  EXPECT_TRUE(Is(res.error(), ErrDeadlineExceeded()));
  EXPECT_EQ(res.error().Text(), "Get \"" + srv.Url("/slow") + "\": context deadline exceeded");
}

TEST(PooledTransport, CancellingTheContextEndsTheRequest) {
  Gate gate;  // outlives the server, whose handler waits on it
  TestServer srv;
  srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response&) { gate.hold(); });
  auto transport = DefaultPooledTransport();
  auto [ctx, cancel] = WithCancel(Context::Background());
  auto req = makeRequest("GET", srv.Url("/slow"));
  req.context = ctx;
  // Do blocks, so it runs on a thread of its own while the test cancels. The lambda refers to
  // transport and req, which are declared earlier and outlive the future.
  auto pending = std::async(std::launch::async, [&] { return clientOver(transport).Do(req); });
  // Waiting for the handler proves that the request is on the wire. Cancelling earlier might end
  // it before it was sent and would test a different path.
  ASSERT_TRUE(gate.waitEntered());
  cancel();
  // Far shorter than the handler's hold: the answer can only come from the cancellation.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto res = pending.get();
  gate.release();
  ASSERT_FALSE(res);
  EXPECT_TRUE(Is(res.error(), ErrCanceled()));
  // The server may still write its late answer to that connection, and the next request would take
  // it for its own.
  EXPECT_EQ(transport->IdleConnections(), 0) << "an interrupted connection must not be reused";
}

}  // namespace
}  // namespace platform::http

namespace platform::http {
namespace {

TEST(PooledTransport, ServesConcurrentRequestsWithinItsIdleLimits) {
  TestServer srv;
  srv.server().Get("/n", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_param_value("v"), "text/plain");
  });
  auto settings = DefaultTransportSettings();
  settings.maxIdleConnsPerHost = 3;
  auto transport = std::make_shared<PooledTransport>(settings);
  // One Client and one transport are shared by the eight threads, so this also exercises calling
  // Do concurrently.
  Client client{transport, {}};
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  std::vector<std::future<int>> done;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes t while the earlier tasks
    // are running.
    done.push_back(std::async(std::launch::async, [&, t] {
      int ok = 0;
      for (int i = 0; i < kEach; ++i) {
        // Gives every request its own number, for example 704 for t = 7 and i = 4, so an answer
        // delivered to the wrong caller is noticed.
        std::string n = std::to_string(t * 100 + i);
        auto res = client.Do(makeRequest("GET", srv.Url("/n?v=" + n)));
        ok += res && res->body == n ? 1 : 0;
      }
      return ok;
    }));
  }
  int ok = 0;
  for (auto& f : done) ok += f.get();
  EXPECT_EQ(ok, kThreads * kEach);
  // Eight threads can have more than three connections open at once. Those beyond the limit must
  // be closed when they finish, while at least one stays for reuse.
  EXPECT_LE(transport->IdleConnections(), 3);
  EXPECT_GE(transport->IdleConnections(), 1);
}

}  // namespace
}  // namespace platform::http
