// The request layers on their own: path filling, source channel, failing middleware, and the
// requester header of the command-line program.

#include <gtest/gtest.h>

#include <sstream>

#include "build_info.h"
#include "internal/command/transport.h"
#include "platform/http/round_tripper.h"
#include "sdk/httpclient/middleware.h"

namespace sdk::httpclient {
namespace {

using platform::http::Request;
using platform::http::Response;

Request requestFor(const std::string& url) {
  auto r = Request::New("GET", url);
  EXPECT_TRUE(r) << url;
  // After a URL that does not parse the test goes on with an empty request; the failure has
  // already been recorded.
  return r ? *r : Request{};
}

TEST(PathFilling, FillsTheFirstEmptyOrganizationAndProjectSegments) {
  struct Case {
    const char* name;
    std::string path;  // as sent, escaped
    std::string want;
  };
  // An empty segment shows as two slashes in a row after "organizations" or "projects". A segment
  // that already has a value is kept, and a second empty one of the same kind is left empty.
  const Case cases[] = {
      {"both empty", "/secrets/2022-12-01/organizations//projects//apps",
       "/secrets/2022-12-01/organizations/o1/projects/p1/apps"},
      {"organization set: only the project is filled", "/secrets/2022-12-01/organizations/ox/projects//apps",
       "/secrets/2022-12-01/organizations/ox/projects/p1/apps"},
      {"only the first empty organization segment", "/a/organizations//b/organizations//projects/p/c",
       "/a/organizations/o1/b/organizations//projects/p/c"},
      {"neither text: unchanged", "/resource-manager/2019-12-10/projects/x", "/resource-manager/2019-12-10/projects/x"},
      {"an escaped slash elsewhere stays escaped", "/secrets/organizations//projects//apps/a%2Fb/secrets",
       "/secrets/organizations/o1/projects/p1/apps/a%2Fb/secrets"},
  };
  // One middleware value is applied to each of the requests, so it must not carry anything over
  // from one to the next.
  Middleware fill = withOrgAndProjectIDs("o1", "p1");
  for (const Case& c : cases) {
    Request r = requestFor("http://h" + c.path);
    ASSERT_FALSE(fill(r)) << c.name;
    // Compares the escaped form, because in the decoded path a%2Fb would look the same as two
    // segments a/b.
    EXPECT_EQ(r.url.EscapedPath(), c.want) << c.name;
  }
}

TEST(SourceChannel, ReplacesAnEarlierValue) {
  Request r = requestFor("http://h/x");
  // Two values under different spellings: both must go, which shows that the name is matched
  // without regard to case and that the header is set rather than added to.
  r.header.Add("x-yrt-source-channel", "earlier");
  r.header.Add("X-YRT-Source-Channel", "second");
  ASSERT_FALSE(withSourceChannel("ci yrt-api-sdk/0.23.0")(r));
  EXPECT_EQ(r.header.Values("X-Yrt-Source-Channel"), std::vector<std::string>{"ci yrt-api-sdk/0.23.0"});
}

// Records the request it is handed and answers 200.
struct Recorder {
  std::optional<Request> seen;
  // The returned layer refers to this Recorder, which therefore has to outlive it.
  std::shared_ptr<platform::http::RoundTripper> layer() {
    return std::make_shared<platform::http::RoundTripperFunc>([this](Request& r) -> platform::Result<Response> {
      // Keeps a copy, so the test sees the request as it was at this point even if it is changed
      // later.
      seen = r;
      return Response{200, "200 OK", "HTTP/1.1", {}, ""};
    });
  }
};

TEST(MiddlewareLayer, AFailingMiddlewareIsReportedAndTheRequestStillGoesOut) {
  Recorder next;
  std::ostringstream out;
  std::vector<std::string> order;
  roundTripperWithMiddleware layer(next.layer(),
                                   {[&](Request&) -> platform::Error {
                                      order.push_back("first");
                                      // This error must neither stop the second middleware nor
                                      // fail the request; it is only written to the stream given
                                      // as the last argument.
                                      return platform::NewError("boom");
                                    },
                                    [&](Request& r) -> platform::Error {
                                      order.push_back("second");
                                      r.header.Set("X-Second", "yes");
                                      return {};
                                    }},
                                   &out);
  Request r = requestFor("http://h/x");
  auto answer = layer.RoundTrip(r);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->statusCode, 200);
  // The message has no line end, and the error is written in a debugging form with its type and
  // quoted text.
  EXPECT_EQ(out.str(), "failed to apply middleware: &platform.Error{text:\"boom\"}");
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  ASSERT_TRUE(next.seen);
  // The header set by the second middleware reaches the next layer, so the changes are made before
  // the request is passed on.
  EXPECT_EQ(next.seen->header.Get("X-Second"), "yes");
}

TEST(MiddlewareLayer, ReturnsTheNextLayersErrorUnchanged) {
  const platform::Error failure = platform::NewError("connection refused");
  roundTripperWithMiddleware layer(std::make_shared<platform::http::RoundTripperFunc>(
                                       [&](Request&) -> platform::Result<Response> { return platform::Fail(failure); }),
                                   {});
  Request r = requestFor("http://h/x");
  auto answer = layer.RoundTrip(r);
  ASSERT_FALSE(answer);
  // SameAs is stricter than comparing texts: an error wrapped or rebuilt on the way would not
  // pass.
  EXPECT_TRUE(answer.error().SameAs(failure));
}

TEST(RequesterHeader, IsAddedAfterAnEarlierValueOnTheRequestItself) {
  Recorder next;
  qel::command::transport layer(next.layer());
  Request r = requestFor("http://h/x");
  // Set beforehand to show that the layer appends its own value and does not replace the one of
  // another tool.
  r.header.Add("X-WBN-Requester", "other-tool");
  ASSERT_TRUE(layer.RoundTrip(r));
  const std::vector<std::string> want{"other-tool", std::string("cli-") + qel::build::kVersion};
  // RoundTrip takes the request by reference and adds the header to it directly, so sending the
  // same request again through this layer would add the value once more.
  EXPECT_EQ(r.header.Values("x-wbn-requester"), want) << "the caller's request carries it";
  ASSERT_TRUE(next.seen);
  EXPECT_EQ(next.seen->header.Values("x-wbn-requester"), want);
}

}  // namespace
}  // namespace sdk::httpclient
