/*
 * Checks how an API operation becomes an HTTP request and how the answer becomes a result or an
 * error. Runtime::Submit lets the operation's writer fill in path, query, body and time-out, sends
 * the request through a transport, and hands the answer to the operation's reader. In most tests
 * the transport is a function that stores the request and returns a prepared answer, so both ends
 * can be compared without a network. The time-out test uses a real local server, because there a
 * waiting request has to be broken off.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/http/openapi/api_error.h"
#include "platform/http/openapi/runtime.h"
#include "platform/json/value.h"
#include "support/http_test_server.h"

namespace platform::http::openapi {
namespace {

// Lets a test give the parameters of an operation as a lambda. An error the lambda returns is
// passed on as the writer's own.
class FuncWriter final : public ClientRequestWriter {
 public:
  using Fn = std::function<Error(ClientRequest&)>;
  explicit FuncWriter(Fn fn) : fn_(std::move(fn)) {}
  Error WriteToRequest(ClientRequest& r, const Formats*) const override { return fn_(r); }

 private:
  Fn fn_;
};

// Decodes the answer into a free-form value and gives back its compact text ("" for none).
class ValueReader final : public ClientResponseReader {
 public:
  Result<std::any> ReadResponse(const ClientResponse& response, const Consumer& consumer) const override {
    std::string text;
    // The callback's error comes back from Consume, so a body that doesn't parse fails the whole
    // read. With an empty body text stays empty and a 200 gives "200 " with nothing after the
    // space.
    auto err = consumer.Consume(response.Body(), [&](std::string_view json) -> Error {
      auto v = json::Parse(json);
      if (!v) return v.error();
      text = v->Serialize(false);
      return {};
    });
    if (err) return Fail(err);
    return std::any(std::to_string(response.Code()) + " " + text);
  }
};

// request stays empty until the transport is called, which also lets a test show that a transport
// was not used. The prepared answer has no Content-Type unless a test sets one.
struct Captured {
  std::optional<Request> request;
  Response answer{200, "200 OK", "HTTP/1.1", {}, "{}"};
};

// The transport refers to c, so the Captured has to outlive the runtime that holds it. The request
// is copied, because the tests look at it after Submit has returned.
std::shared_ptr<RoundTripper> capturing(Captured& c) {
  return std::make_shared<RoundTripperFunc>([&c](Request& r) -> Result<Response> {
    c.request = r;
    return c.answer;
  });
}

// The operation stores plain pointers and owns neither object: writer and reader must live until
// Submit has returned. params may be null for an operation without parameters.
ClientOperation operation(std::string method, std::string pattern, const ClientRequestWriter* params,
                          const ClientResponseReader* reader) {
  ClientOperation op;
  op.ID = "Op";
  op.Method = std::move(method);
  op.PathPattern = std::move(pattern);
  op.ProducesMediaTypes = {"application/json"};
  op.ConsumesMediaTypes = {"application/json"};
  op.Schemes = {"http"};
  op.Params = params;
  op.Reader = reader;
  return op;
}

struct BuildCase {
  const char* name;
  std::string basePath;
  std::string method;
  std::string pattern;
  FuncWriter::Fn write;
  std::string wantUrl;
  std::string wantBody;
  std::string wantContentType;
};

TEST(Runtime, BuildsRequests) {
  // The base paths "", "/" and "/base/" must all join the pattern with a single slash: "/base/"
  // and "/apps" give /base/apps. The double slash in the first case comes from the empty org,
  // which keeps its place in the path.
  const BuildCase cases[] = {
      {"path segments escaped, empty ones kept", "", "GET", "/o/{org}/p/{proj}/apps/{app}/secrets",
       [](ClientRequest& r) {
         (void)r.SetPathParam("org", "");
         (void)r.SetPathParam("proj", "p 1");
         return r.SetPathParam("app", "a/b?c");
       },
       "http://api.test:8080/o//p/p%201/apps/a%2Fb%3Fc/secrets", "", ""},
      {"query sorted and form-encoded", "/", "DELETE", "/apps/{name}",
       [](ClientRequest& r) {
         (void)r.SetPathParam("name", "web");
         (void)r.SetQueryParam("z.last", {"1"});
         // Set after z.last but expected before it, since names are sorted. The values of one name
         // keep their order, so "x y" stays ahead of "&".
         return r.SetQueryParam("a.first", {"x y", "&"});
       },
       "http://api.test:8080/apps/web?a.first=x+y&a.first=%26&z.last=1", "", ""},
      {"body compact, unescaped, one line feed", "/base/", "POST", "/apps",
       [](ClientRequest& r) {
         // The writer adds no line feed itself. The expected body ends in one all the same, as it
         // does for the body given as text below.
         return r.SetBody([](json::Writer& w) {
           w.BeginObject().Key("name").String("<a&b>").Key("sync_integrations").Null().EndObject();
         });
       },
       "http://api.test:8080/base/apps", "{\"name\":\"<a&b>\",\"sync_integrations\":null}\n", "application/json"},
      {"body given as text", "", "PATCH", "/apps/{name}",
       [](ClientRequest& r) {
         (void)r.SetPathParam("name", "n");
         return r.SetBodyText("{}");
       },
       "http://api.test:8080/apps/n", "{}\n", "application/json"},
  };
  for (const auto& c : cases) {
    Captured cap;
    // The runtime names no scheme, so the "http" in the expected URLs comes from the operation.
    Runtime rt("api.test:8080", c.basePath, {});
    rt.SetTransport(capturing(cap));
    FuncWriter writer(c.write);
    ValueReader reader;
    auto result = rt.Submit(operation(c.method, c.pattern, &writer, &reader));
    ASSERT_TRUE(result) << c.name << ": " << result.error().Text();
    // Guards the dereference below: a runtime that answered without calling the transport would
    // leave this empty.
    ASSERT_TRUE(cap.request) << c.name;
    const Request& r = *cap.request;
    EXPECT_EQ(r.method, c.method) << c.name;
    EXPECT_EQ(r.url.String(), c.wantUrl) << c.name;
    EXPECT_EQ(r.body, c.wantBody) << c.name;
    EXPECT_EQ(r.header.Get("Content-Type"), c.wantContentType) << c.name;
    EXPECT_EQ(r.header.Values("Accept"), std::vector<std::string>{"application/json"}) << c.name;
  }
}

TEST(Runtime, PathParametersReachTheDecodedPath) {
  Captured cap;
  Runtime rt("h", "", {"http"});
  rt.SetTransport(capturing(cap));
  FuncWriter writer([](ClientRequest& r) { return r.SetPathParam("id", "a/b"); });
  ValueReader reader;
  // Nothing sets "none", so its placeholder stays in the path as written, and its braces are
  // escaped when the path is sent.
  ASSERT_TRUE(rt.Submit(operation("GET", "/organizations/{none}/x/{id}", &writer, &reader)));
  // The decoded path can't tell the slash inside the id from a separator. The request URI below
  // keeps it as %2F, so the server still sees one segment.
  EXPECT_EQ(cap.request->url.path, "/organizations/{none}/x/a/b");
  EXPECT_EQ(cap.request->url.RequestUri(), "/organizations/%7Bnone%7D/x/a%2Fb");
}

TEST(Runtime, ChoosesTheScheme) {
  using V = std::vector<std::string>;
  // The first list decides if it has entries, even against https in the second. Within a list
  // https is preferred wherever it stands, and with two empty lists http is used.
  EXPECT_EQ(PickScheme({"http", "https"}, {"http"}), "https");
  EXPECT_EQ(PickScheme({"http"}, {"https"}), "http");
  EXPECT_EQ(PickScheme({}, {"ws", "https"}), "https");
  EXPECT_EQ(PickScheme({}, {"http"}), "http");
  EXPECT_EQ(PickScheme(V{}, V{}), "http");
}

struct DecodeCase {
  const char* name;
  int status;
  const char* contentType;  // nullptr: no Content-Type header
  std::string body;
  std::string want;  // the reader's result, or the error text
  bool fails;
};

TEST(Runtime, DecodesByMediaType) {
  // The status alone doesn't make Submit fail: 404 and 500 reach the reader like 200. The failing
  // cases are about the Content-Type. In the last one "a" and "A" are the same parameter, since
  // names are compared without regard to case.
  const DecodeCase cases[] = {
      {"json", 200, "application/json", R"({"a": [1, "<"]})", R"(200 {"a":[1,"<"]})", false},
      {"parameters and case ignored", 404, "Application/JSON; charset=utf-8", "{}", "404 {}", false},
      {"no content type means json", 200, nullptr, "[true]", "200 [true]", false},
      {"only the first value counts", 200, "application/json", "{\"a\":1} {\"b\": garbage", R"(200 {"a":1})", false},
      {"empty body leaves the record empty", 200, "application/json", "", "200 ", false},
      {"white space is an empty body", 500, "application/json", " \n", "500 ", false},
      {"unknown type", 200, "text/html", "<p>", R"(no consumer: "text/html")", true},
      {"malformed parameter", 200, "application/json; charset", "{}",
       "parse content type: mime: invalid media parameter", true},
      {"no media type", 200, "/json", "{}", "parse content type: mime: no media type", true},
      {"no subtype", 200, "application/", "{}", "parse content type: mime: expected token after slash", true},
      {"duplicate parameter", 200, "application/json; a=1; A=2", "{}",
       "parse content type: mime: duplicate parameter name", true},
  };
  for (const auto& c : cases) {
    Captured cap;
    cap.answer.statusCode = c.status;
    cap.answer.body = c.body;
    // Setting an empty value would not be the same as having no header, so nullptr skips the call.
    if (c.contentType) cap.answer.header.Set("Content-Type", c.contentType);
    Runtime rt("h", "", {});
    rt.SetTransport(capturing(cap));
    ValueReader reader;
    auto result = rt.Submit(operation("GET", "/x", nullptr, &reader));
    if (c.fails) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().Text(), c.want) << c.name;
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error().Text();
      EXPECT_EQ(std::any_cast<std::string>(*result), c.want) << c.name;
    }
  }
}

TEST(Runtime, AMalformedBodyFailsWithTheDecodersError) {
  Captured cap;
  cap.answer.body = "{\"a\":";
  Runtime rt("h", "", {});
  rt.SetTransport(capturing(cap));
  ValueReader reader;
  auto result = rt.Submit(operation("GET", "/x", nullptr, &reader));
  ASSERT_FALSE(result);
  // Compared with what the parser itself says, so the test holds whatever the wording is and fails
  // if the runtime puts anything in front of it.
  EXPECT_EQ(result.error().Text(), json::Parse("{\"a\":").error().Text());
}

TEST(Runtime, TimeoutAppliesOnlyWithoutAContext) {
  Captured cap;
  std::optional<SteadyClock::time_point> deadline;
  // Taken before Submit so that the deadline can be bracketed: it must be at least 30 seconds
  // after this moment and at most 30 seconds after the check.
  auto start = SteadyClock::now();
  auto transport = std::make_shared<RoundTripperFunc>([&](Request& r) -> Result<Response> {
    // Overwritten on each call, so the second Submit clears the value that the first one left.
    deadline = r.context.Deadline();
    return cap.answer;
  });
  Runtime rt("h", "", {});
  rt.SetTransport(transport);
  FuncWriter writer([](ClientRequest& r) { return r.SetTimeout(std::chrono::seconds(30)); });
  ValueReader reader;
  auto op = operation("GET", "/x", &writer, &reader);
  ASSERT_TRUE(rt.Submit(op));
  ASSERT_TRUE(deadline);
  EXPECT_GE(*deadline, start + std::chrono::seconds(30));
  EXPECT_LE(*deadline, SteadyClock::now() + std::chrono::seconds(30));

  // The writer still asks for 30 seconds in this second run. The background context has no
  // deadline, and none may be added to it.
  op.Context = Context::Background();
  ASSERT_TRUE(rt.Submit(op));
  EXPECT_FALSE(deadline) << "a given context replaces the time-out";
}

TEST(Runtime, TimeoutEndsAWaitingRequest) {
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  qel::testing::TestServer srv;  // stops before what its handler waits on goes away
  srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response&) {
    std::unique_lock lock(mu);
    // The handler waits far longer than the client's 50 ms, so the time-out comes first. The limit
    // of 20 seconds ends the wait even if it is never released.
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
  });
  Runtime rt("127.0.0.1:" + std::to_string(srv.port()), "", {"http"});
  FuncWriter writer([](ClientRequest& r) { return r.SetTimeout(std::chrono::milliseconds(50)); });
  ValueReader reader;
  auto result = rt.Submit(operation("GET", "/slow", &writer, &reader));
  {
    std::lock_guard lock(mu);
    // Released before the first ASSERT, since that may leave the test at once and the server would
    // then have to stop with its handler still waiting.
    released = true;
  }
  cv.notify_all();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Text(), "Get \"" + srv.Url("/slow") + "\": context deadline exceeded");
  // The text above names the request in front of the cause. Is must still find the deadline error
  // beneath it, so callers can test for it without comparing text.
  EXPECT_TRUE(Is(result.error(), ErrDeadlineExceeded()));
}

TEST(Runtime, OperationClientOverridesTheTransport) {
  Captured runtimeSide;
  Captured clientSide;
  Runtime rt("h", "", {});
  rt.SetTransport(capturing(runtimeSide));
  ValueReader reader;
  auto op = operation("GET", "/x", nullptr, &reader);
  // Both transports would answer with 200, so the result can't tell them apart. Only the stored
  // requests show which one was used.
  op.Client = std::make_shared<Client>(Client{capturing(clientSide), {}});
  ASSERT_TRUE(rt.Submit(op));
  EXPECT_TRUE(clientSide.request);
  EXPECT_FALSE(runtimeSide.request);
}

TEST(Runtime, TransportFailuresNameTheRequest) {
  Runtime rt("h:1", "", {});
  rt.SetTransport(
      std::make_shared<RoundTripperFunc>([](Request&) -> Result<Response> { return Fail(NewError("no token")); }));
  ValueReader reader;
  auto result = rt.Submit(operation("POST", "/x", nullptr, &reader));
  ASSERT_FALSE(result);
  // The method is written "Post" here although the operation says "POST".
  EXPECT_EQ(result.error().Text(), "Post \"http://h:1/x\": no token");
}

TEST(ApiError, RendersAndCarriesTheAnswerOutsideTheChain) {
  struct Status {
    std::string message;
  };
  // The answer is an error with a Status of its own as payload, which the last check must not find
  // through err.
  Error answer = NewErrorWithPayload("[GET /x][204] X default  &{Message:m}", Status{"m"});
  Error err = NewAPIError("unexpected success response", answer, 204);
  EXPECT_EQ(err.Text(), "unexpected success response (status 204): '[GET /x][204] X default  &{Message:m}'");
  const APIError* payload = As<APIError>(err);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->Code, 204);
  // The payload holds the very answer it was given, so its details can be reached through Response
  // although they are not part of the chain.
  EXPECT_TRUE(payload->Response.SameAs(answer));
  EXPECT_EQ(As<Status>(err), nullptr) << "the answer's status must not pass for the error's own";
}

}  // namespace
}  // namespace platform::http::openapi
