// What a misbehaving client may cost the server: bodies past the limit whatever their framing,
// and connections that send a request too slowly or not at all.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixture.h"

namespace devserver::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLimit = 4096;
constexpr milliseconds kDeadline{300};

class LimitsTest : public ServerTest {
 protected:
  void SetUp() override {
    Options o = BaseOptions();
    o.maxBodyBytes = kLimit;
    o.requestDeadline = kDeadline;
    StartServer(o);
    token = FetchToken();
  }

  // A POST of bytes in 1 KiB chunks without a length, so the body goes chunked.
  httplib::Result postChunked(const std::string& path, std::string bytes) {
    // httplib keeps the provider as a copyable function and calls it repeatedly, so the lambda
    // shares ownership of the bytes instead of pointing at a local.
    auto body = std::make_shared<std::string>(std::move(bytes));
    return ApiClient()->Post(
        path, {{"Authorization", "Bearer " + token}},
        [body](std::size_t offset, httplib::DataSink& sink) {
          // offset counts the bytes already written. A body of 2500 bytes goes out as 1024, 1024
          // and 452, and the following call ends it with done().
          if (offset < body->size()) {
            sink.write(body->data() + offset, std::min<std::size_t>(1024, body->size() - offset));
          } else {
            sink.done();
          }
          return true;
        },
        "application/json");
  }

  // A raw connection to the API port.
  int connectApi() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server->ports().api));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A receive waits at most 20 ms, so a loop that polls for a close can still send its next byte
    // on time.
    timeval slice{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    return fd;
  }
};

// Whether the server has closed the connection (reads end of stream or a reset).
bool closedByServer(int fd) {
  char c;
  // A timeout means the connection is still open, and so does a received byte. If the server
  // answers before closing, the answer is read one byte per call until the end of the stream.
  ssize_t n = ::recv(fd, &c, 1, 0);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

TEST_F(LimitsTest, ChunkedBodiesAreHeldToTheLimit) {
  const std::string small = R"({"name":"chunked"})";
  auto ok = postChunked(SecretsBase() + "/apps", small);
  ASSERT_TRUE(ok) << httplib::to_string(ok.error());
  EXPECT_EQ(ok->status, 200) << ok->body;

  // The description alone is 16 * 4096 = 65536 bytes, well past the limit, and no Content-Length
  // announces it. The server can only notice while it reads the chunks.
  std::string big = R"({"name":"big","description":")" + std::string(16 * kLimit, 'x') + R"("})";
  auto refused = postChunked(SecretsBase() + "/apps", big);
  ASSERT_TRUE(refused) << httplib::to_string(refused.error());
  EXPECT_EQ(refused->status, 413);
  EXPECT_EQ(RpcCode(refused->body), 3) << refused->body;
  EXPECT_EQ(refused->get_header_value("Connection"), "close");

  auto apps = Api("GET", SecretsBase() + "/apps");
  ASSERT_TRUE(apps);
  EXPECT_NE(apps->body.find("\"chunked\""), std::string::npos) << apps->body;
  // The refused request must leave nothing behind, so the big app may not appear in the list.
  EXPECT_EQ(apps->body.find("\"big\""), std::string::npos) << apps->body;
}

TEST_F(LimitsTest, AConnectionThatTricklesOrIdlesIsDroppedAtTheRequestDeadline) {
  struct Case {
    const char* name;
    std::string bytes;  // sent one at a time, 50 ms apart, until the server drops the connection
  };
  // Each trickling case has 200 padding bytes, which need 10 seconds at 50 ms apiece, so the
  // request is never complete within the test. The gaps are shorter than the deadline, so a limit
  // on silence alone would not end these connections; the time for the whole request has to count.
  const Case cases[] = {
      {"trickling headers", "GET " + SecretsBase() + "/apps HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(200, 'a')},
      {"trickling body",
       "POST " + SecretsBase() + "/apps HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n" + std::string(200, ' ')},
      {"idle", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connectApi();
    const auto start = Clock::now();
    auto nextByte = start;
    std::size_t sent = 0;
    bool closed = false;
    // Waits up to 1500 ms, five times the deadline, so a server that never closes fails the test
    // instead of hanging it.
    while (!closed && Clock::now() - start < 5 * kDeadline) {
      if (sent < c.bytes.size() && Clock::now() >= nextByte) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the test process.
        if (::send(fd, &c.bytes[sent++], 1, MSG_NOSIGNAL) != 1) break;
        nextByte += milliseconds(50);
      }
      closed = closedByServer(fd);
    }
    const auto took = Clock::now() - start;
    ::close(fd);
    EXPECT_TRUE(closed);
    // Closing too early is also wrong: a client may use the full 300 ms.
    EXPECT_GE(took, kDeadline);
  }
  EXPECT_EQ(Api("GET", SecretsBase() + "/apps")->status, 200);
}

TEST_F(LimitsTest, AnAnswerTheServerDelaysIsNotCutByTheDeadline) {
  FaultRule r;
  r.path = "/secrets/**";
  // The answer comes after 900 ms, three times the deadline. The deadline limits how long a
  // request may take to arrive, not how long its answer may take.
  r.delay = 3 * kDeadline;
  server->faults().Add(r);
  auto res = Api("GET", SecretsBase() + "/apps");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace devserver::testing
