// Throughput of qel-devserver on loopback: OpenAppSecrets of a 10,000-secret app, 100 clients on
// their own connections at once, and the cost of starting and stopping a server.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "devserver/server.h"

namespace {

constexpr std::size_t kSecrets = 10'000;

struct Running {
  std::unique_ptr<devserver::Server> server;
  std::string token, openPath, appsPath;
};

Running start(std::size_t secrets, int threads) {
  devserver::Options o;
  o.bulk = {secrets, 40, "bulk"};
  o.workerThreads = threads;
  Running r{std::make_unique<devserver::Server>(o), {}, {}, {}};
  if (!r.server->Start()) return r;
  r.token = r.server->IssueAccessToken("bench", {"", "bench", "TYPE_SERVICE"});
  std::string base =
      "/secrets/2022-12-01/organizations/" + r.server->OrganizationId() + "/projects/" + r.server->ProjectId();
  r.openPath = base + "/apps/bulk/open";
  r.appsPath = base + "/apps/bulk";
  return r;
}

void BM_OpenAppSecrets10k(benchmark::State& state) {
  Running r = start(kSecrets, 16);
  httplib::Client c("127.0.0.1", r.server->ports().api);
  c.set_keep_alive(true);
  httplib::Headers h{{"Authorization", "Bearer " + r.token}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto res = c.Get(r.openPath, h);
    if (!res || res->status != 200) {
      state.SkipWithError("OpenAppSecrets failed");
      break;
    }
    bytes += res->body.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["body_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
}
BENCHMARK(BM_OpenAppSecrets10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 clients, each on its own keep-alive connection, all sending at once; the argument is the
// number of worker threads of the server.
void BM_HundredConcurrentConnections(benchmark::State& state) {
  constexpr int kClients = 100;
  constexpr int kRequestsEach = 20;
  Running r = start(10, static_cast<int>(state.range(0)));
  httplib::Headers h{{"Authorization", "Bearer " + r.token}};
  std::atomic<int> errors = 0;
  for (auto _ : state) {
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&] {
        httplib::Client c("127.0.0.1", r.server->ports().api);
        c.set_keep_alive(true);
        for (int k = 0; k < kRequestsEach; ++k) {
          auto res = c.Get(k % 2 ? r.openPath : r.appsPath, h);
          if (!res || res->status != 200) ++errors;
        }
      });
    }
    for (auto& t : clients) t.join();
  }
  state.counters["errors"] = errors.load();
  state.counters["requests"] = benchmark::Counter(static_cast<double>(state.iterations()) * kClients * kRequestsEach,
                                                  benchmark::Counter::kIsRate);
  if (errors.load() > 0) state.SkipWithError("some requests failed");
}
BENCHMARK(BM_HundredConcurrentConnections)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an end-to-end test fixture pays per server (certificate generation included).
void BM_StartStop(benchmark::State& state) {
  for (auto _ : state) {
    devserver::Options o;
    o.workerThreads = static_cast<int>(state.range(0));
    devserver::Server s(o);
    if (!s.Start()) {
      state.SkipWithError("start failed");
      break;
    }
    s.Stop();
  }
}
BENCHMARK(BM_StartStop)->Arg(4)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
