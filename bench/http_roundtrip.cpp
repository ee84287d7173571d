// One small operation through the whole client stack (runtime, OAuth2 layer, pooled transport)
// to a loopback server over a warm connection. "client_overhead_us" is the wall time per
// request minus the time the server's handler took; the CPU column is the client thread's own.

#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/http/openapi/runtime.h"
#include "platform/http/transport.h"
#include "platform/oauth2/transport.h"
#include "support/http_test_server.h"

namespace {

using namespace platform;

// Hands back a fixed token without any request, so the timed loop includes the OAuth2 layer's own
// work but no token fetch.
class StaticSource final : public oauth2::TokenSource {
 public:
  Result<oauth2::Token> GetToken() override { return oauth2::Token{"bench-token", "bearer", "", {}}; }
};

class Params final : public http::openapi::ClientRequestWriter {
 public:
  // The three names must match the {org}, {proj} and {app} placeholders in op.PathPattern.
  Error WriteToRequest(http::openapi::ClientRequest& r, const http::openapi::Formats*) const override {
    (void)r.SetTimeout(std::chrono::seconds(30));
    (void)r.SetPathParam("org", "o1");
    (void)r.SetPathParam("proj", "p1");
    return r.SetPathParam("app", "web");
  }
};

class Reader final : public http::openapi::ClientResponseReader {
 public:
  // Keeps just the length of the JSON text and builds no model from it, so record decoding stays
  // out of the figures. A consumer error becomes a failed result, which ends the benchmark.
  Result<std::any> ReadResponse(const http::openapi::ClientResponse& response,
                                const http::openapi::Consumer& consumer) const override {
    std::size_t n = 0;
    auto err = consumer.Consume(response.Body(), [&](std::string_view json) -> Error {
      n = json.size();
      return {};
    });
    if (err) return Fail(err);
    return std::any(n);
  }
};

void BM_OperationRoundTrip(benchmark::State& state) {
  // Atomic because the server runs its handler on another thread than the one that resets and
  // reads this total.
  std::atomic<std::int64_t> handlerNanos = 0;
  qel::testing::TestServer srv;
  srv.server().Get(R"(/secrets/.*)", [&](const httplib::Request&, httplib::Response& res) {
    auto start = std::chrono::steady_clock::now();
    res.set_content(R"({"secrets":[{"name":"DB_URL","version":"1"}]})", "application/json");
    // Counts the handler body alone; the server's request parsing and socket work stay inside
    // client_overhead_us.
    handlerNanos +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  });
  http::openapi::Runtime rt("127.0.0.1:" + std::to_string(srv.port()), "", {"http"});
  rt.SetTransport(
      std::make_shared<oauth2::Transport>(http::DefaultPooledTransport(), std::make_shared<StaticSource>()));
  Params params;
  Reader reader;
  http::openapi::ClientOperation op;
  op.ID = "ListAppSecrets";
  op.Method = "GET";
  op.PathPattern = "/secrets/2022-12-01/organizations/{org}/projects/{proj}/apps/{app}/secrets";
  op.ProducesMediaTypes = {"application/json"};
  op.ConsumesMediaTypes = {"application/json"};
  op.Schemes = {"http"};
  // The operation is given the addresses of these locals, so both must outlive every Submit.
  op.Params = &params;
  op.Reader = &reader;
  if (!rt.Submit(op)) {  // warms the connection
    state.SkipWithError("warm-up request failed");
    return;
  }
  // Drops the warm-up's handler time, so that this total and the wall time cover the same
  // requests.
  handlerNanos = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto result = rt.Submit(op);
    if (!result) {
      state.SkipWithError(result.error().Text().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  double iterations = static_cast<double>(state.iterations());
  // Nanoseconds over the whole loop become microseconds per request: a wall time of 50,000,000 ns
  // with 2,000,000 ns in the handler over 1,000 iterations gives 48 here and 2 for
  // server_handler_us.
  state.counters["client_overhead_us"] = static_cast<double>(wall - handlerNanos.load()) / iterations / 1000.0;
  state.counters["server_handler_us"] = static_cast<double>(handlerNanos.load()) / iterations / 1000.0;
  state.counters["connections"] = static_cast<double>(srv.Connections());
}
BENCHMARK(BM_OperationRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
