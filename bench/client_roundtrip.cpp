// One small secrets operation (GetApp) through the whole client stack as the command table
// builds it (parameter record, requester header, middleware, OAuth2 layer, pooled transport,
// reader and decoding into records) to a loopback server over a warm connection.
// "client_overhead_us" is the wall time per request minus the time the server's handler took;
// it still contains the loopback and the server's own HTTP parsing, so it overstates the
// client's part. BM_PooledTransportOnly sends the same request through the bare transport for
// comparison.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "internal/command/transport.h"
#include "platform/http/transport.h"
#include "support/http_test_server.h"
#include "support/recording_server.h"

namespace {

constexpr const char* kAnswer =
    R"({"app":{"name":"web","description":"the web app","location":{"organization_id":"o1","project_id":"p1"},)"
    R"("created_at":"2023-05-01T10:20:30.000Z","updated_at":"2023-05-01T10:20:30.000Z","sync_integrations":[]}})";

struct TimedServer {
  qel::testing::TestServer server;
  std::atomic<std::int64_t> handlerNanos = 0;

  TimedServer() {
    server.server().Get(R"(/secrets/.*)", [this](const httplib::Request&, httplib::Response& res) {
      auto start = std::chrono::steady_clock::now();
      res.set_content(kAnswer, "application/json");
      handlerNanos +=
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    });
  }
  std::string address() { return "127.0.0.1:" + std::to_string(server.port()); }
};

void report(benchmark::State& state, TimedServer& srv, std::chrono::steady_clock::time_point start) {
  auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  double n = static_cast<double>(state.iterations());
  state.counters["client_overhead_us"] = static_cast<double>(wall - srv.handlerNanos.load()) / n / 1000.0;
  state.counters["server_handler_us"] = static_cast<double>(srv.handlerNanos.load()) / n / 1000.0;
  state.counters["connections"] = static_cast<double>(srv.server.Connections());
}

void BM_GetAppThroughTheStack(benchmark::State& state) {
  TimedServer srv;
  auto platform = std::make_shared<qel::testing::StubPlatform>();
  platform->address = srv.address();
  platform->profile = {"o1", "p1"};
  sdk::httpclient::Config settings;
  settings.YRTConfig = platform;
  auto client = qel::command::newSecretsClient(settings);
  if (!client) {
    state.SkipWithError(client.error().Text().c_str());
    return;
  }
  auto call = [&] {
    auto p = qel::clients::secret_service::NewGetAppParams()
                 .WithLocationOrganizationID("o1")
                 .WithLocationProjectID("p1")
                 .WithName("web");
    return (*client)->GetApp(&p);
  };
  if (auto warm = call(); !warm) {
    state.SkipWithError(warm.error().Text().c_str());
    return;
  }
  srv.handlerNanos = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto result = call();
    if (!result || !result->Payload->App) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  report(state, srv, start);
}
BENCHMARK(BM_GetAppThroughTheStack)->Unit(benchmark::kMicrosecond);

void BM_PooledTransportOnly(benchmark::State& state) {
  TimedServer srv;
  auto transport = platform::http::DefaultPooledTransport();
  auto request = platform::http::Request::New(
      "GET", "http://" + srv.address() + "/secrets/2022-12-01/organizations/o1/projects/p1/apps/web");
  if (!request) {
    state.SkipWithError(request.error().Text().c_str());
    return;
  }
  request->header.Set("Accept", "application/json");
  if (platform::http::Request warm = *request; !transport->RoundTrip(warm)) {
    state.SkipWithError("warm-up request failed");
    return;
  }
  srv.handlerNanos = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    platform::http::Request r = *request;
    auto response = transport->RoundTrip(r);
    if (!response) {
      state.SkipWithError(response.error().Text().c_str());
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  report(state, srv, start);
}
BENCHMARK(BM_PooledTransportOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
