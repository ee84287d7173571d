// Throughput of qel-devserver on loopback: OpenAppSecrets of a 10,000-secret app, 100 clients on
// their own connections at once, and the cost of starting and stopping a server. Then the
// client's ListAppSecrets call through the whole stack (the command table's secrets client,
// decoding included) at 1,000, 10,000 and 100,000 secrets: warm, on a kept connection, and in a
// fresh process (this binary run again with --one-call), where the context lines give the
// wall time and the peak resident set of a process that makes that one call and exits.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "devserver/server.h"
#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "internal/command/transport.h"
#include "support/http_test_server.h"
#include "support/recording_server.h"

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

// A secrets client of the command table for the server's API, with the server's token.
struct ListingClient {
  std::shared_ptr<qel::testing::StubPlatform> platform = std::make_shared<qel::testing::StubPlatform>();
  std::shared_ptr<qel::clients::secret_service::ClientService> client;

  ListingClient(const std::string& address, const std::string& org, const std::string& project,
                const std::string& token) {
    platform->address = address;
    platform->profile = {org, project};
    platform->token = {token, "bearer", "", {}};
    sdk::httpclient::Config settings;
    settings.YRTConfig = platform;
    if (auto c = qel::command::newSecretsClient(settings)) client = *c;
  }

  // The number of secrets listed, or -1 on failure.
  long list(const std::string& app = "bulk") const {
    auto p = qel::clients::secret_service::NewListAppSecretsParams()
                 .WithLocationOrganizationID(platform->profile.OrganizationID)
                 .WithLocationProjectID(platform->profile.ProjectID)
                 .WithAppName(app);
    auto result = client->ListAppSecrets(&p);
    if (!result || !result->Payload->Secrets) return -1;
    return static_cast<long>(result->Payload->Secrets->size());
  }
};

// The resident set's high-water mark of this process image in KiB (getrusage's would carry
// over the parent's across fork and exec).
long peakResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

std::string self;  // this binary, for the fresh-process runs

// Runs this binary with --one-call against r and returns what it printed ("KiB count"),
// preceded by the process's wall time in ms.
std::string freshCall(const Running& r) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  auto begin = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::string address = "127.0.0.1:" + std::to_string(r.server->ports().api);
    execl(self.c_str(), self.c_str(), "--one-call", address.c_str(), r.server->OrganizationId().c_str(),
          r.server->ProjectId().c_str(), r.token.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? fmt::format("{:.3f} {}", ms, out) : "";
}

// ListAppSecrets of an app of range(0) secrets on a kept connection. The counters give the
// answer's size and, from a fresh process making the same single call, its wall time from
// start to exit and its peak resident set, also beyond that of a process whose one call lists
// nothing (an app that does not exist).
void BM_ListAppSecretsClient(benchmark::State& state) {
  const auto secrets = static_cast<std::size_t>(state.range(0));
  Running r = start(secrets, 4);
  httplib::Client raw("127.0.0.1", r.server->ports().api);
  auto answer = raw.Get(r.appsPath + "/secrets", httplib::Headers{{"Authorization", "Bearer " + r.token}});
  if (!answer || answer->status != 200) {
    state.SkipWithError("the listing failed");
    return;
  }
  const double bodyBytes = static_cast<double>(answer->body.size());
  ListingClient client("127.0.0.1:" + std::to_string(r.server->ports().api), r.server->OrganizationId(),
                       r.server->ProjectId(), r.token);
  if (!client.client || client.list() != static_cast<long>(secrets)) {
    state.SkipWithError("the client's listing failed");
    return;
  }
  for (auto _ : state) {
    if (client.list() != static_cast<long>(secrets)) {
      state.SkipWithError("the client's listing failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bodyBytes) * state.iterations());
  state.counters["body_MB"] = bodyBytes / 1e6;
  // The best of a few fresh processes, and the idle size of one that makes no call.
  double ms = 1e9, kib = 1e18;
  for (int i = 0; i < 5; ++i) {
    double m = 0, k = 0;
    long count = 0;
    if (std::sscanf(freshCall(r).c_str(), "%lf %lf %ld", &m, &k, &count) != 3 || count != static_cast<long>(secrets)) {
      state.SkipWithError("the fresh-process call failed");
      return;
    }
    ms = std::min(ms, m);
    kib = std::min(kib, k);
  }
  Running idle = start(0, 1);
  double idleMs = 0, idleKiB = 0;
  long none = 0;
  std::sscanf(freshCall(idle).c_str(), "%lf %lf %ld", &idleMs, &idleKiB, &none);
  state.counters["fresh_ms"] = ms;
  state.counters["fresh_MBps"] = bodyBytes / 1e3 / ms;
  state.counters["fresh_peak_MB"] = kib * 1024 / 1e6;
  state.counters["fresh_peak_x_body"] = kib * 1024 / bodyBytes;
  state.counters["fresh_beyond_idle_x_body"] = (kib - idleKiB) * 1024 / bodyBytes;
}
BENCHMARK(BM_ListAppSecretsClient)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call, with the devserver's answer served from memory by a bare HTTP server, so
// that the time is the client's (receiving, decoding, building the records) and not the
// devserver's writing of the answer.
void BM_ListAppSecretsClientCannedAnswer(benchmark::State& state) {
  const auto secrets = static_cast<std::size_t>(state.range(0));
  std::string body;
  {
    Running r = start(secrets, 1);
    httplib::Client raw("127.0.0.1", r.server->ports().api);
    auto answer = raw.Get(r.appsPath + "/secrets", httplib::Headers{{"Authorization", "Bearer " + r.token}});
    if (!answer || answer->status != 200) {
      state.SkipWithError("the listing failed");
      return;
    }
    body = std::move(answer->body);
  }
  qel::testing::TestServer server;
  server.server().Get(R"(/secrets/.*)", [&body](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/json");
  });
  ListingClient client("127.0.0.1:" + std::to_string(server.port()), "o1", "p1", "h.p.s");
  for (auto _ : state) {
    if (client.list() != static_cast<long>(secrets)) {
      state.SkipWithError("the client's listing failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(body.size()) * state.iterations());
  state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(BM_ListAppSecretsClientCannedAnswer)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One call in this fresh process: prints its peak resident set in KiB and the number of
// secrets listed.
int oneCall(char** argv) {
  ListingClient client(argv[0], argv[1], argv[2], argv[3]);
  long count = client.client ? client.list() : -1;
  if (count < 0) {
    // An app that does not exist is the idle run's call.
    count = client.client ? 0 : -1;
  }
  std::printf("%ld %ld\n", peakResidentKiB(), count);
  return count < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--one-call") == 0) return oneCall(argv + 2);
  self = argv[0];
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
