// Decoding a ListAppSecrets answer of 10,000 secrets (about 3.5 MB; also 1,000 and 100,000 for
// the growth) into records, end to end:
// parsing, building the records and freeing them; and the whole listing of `qel secrets` in
// one process: decoding the answer, whole (padded) or in the pieces it arrives in as the
// command now does, rendering the table the command prints and writing it to a stream that
// discards it, then freeing everything; and the
// listing's three columns taken from the answer decoded whole or streamed in the pieces it
// arrives in, each secret dropped at once (RecordListStream). Besides the
// rate, each decoding run reports memory beyond the body itself as multiples of the body size:
//   peak_heap_x_body  the most heap a decoding had allocated at once (the parser reserves room
//                     for the worst case, most of which it never touches)
// and, in the context lines, how far one decoding grew the resident set of a fresh process
// (the memory really used), with and without the copy that padding the input takes.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "internal/clients/tamber_secrets/models/models.h"
#include "internal/command/secrets.h"
#include "platform/openapi/list_stream.h"
#include "platform/term/ui.h"

namespace {

// Heap accounting by the usable size of each block, which adds nothing to the blocks
// themselves. The benchmark runs on one thread, so plain counters serve.
std::size_t gLive = 0;
std::size_t gPeak = 0;

void* counted(std::size_t n) {
  void* p = std::malloc(n);
  if (!p) return nullptr;
  gLive += malloc_usable_size(p);
  if (gLive > gPeak) gPeak = gLive;
  return p;
}

void uncounted(void* p) {
  if (!p) return;
  gLive -= malloc_usable_size(p);
  std::free(p);
}

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string listSecretsBody(int count) {
  std::string body;
  body.reserve(static_cast<std::size_t>(count) * 400 + platform::openapi::kInputPadding);
  body = R"({"secrets":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    fmt::format_to(
        std::back_inserter(body),
        R"({{"created_at":"2023-05-01T10:20:30.123Z","created_by":{{"email":"user{0}@example.com",)"
        R"("name":"user-{0}","type":"TYPE_USER"}},"latest_version":"{1}","name":"SECRET_{0:05d}",)"
        R"("sync_status":{{}},"version":{{"created_at":"2023-05-01T10:20:30.123Z","created_by":{{)"
        R"("email":"user{0}@example.com","name":"user-{0}","type":"TYPE_USER"}},"type":"kv","version":"{1}"}}}})",
        i, i % 7 + 1);
  }
  body += "]}";
  return body;
}

constexpr std::size_t kPiece = 100 * 1024;  // what the HTTP client hands over at most

// Gives all free memory back to the system, untimed, so that the next run touches only fresh
// pages, as a command that decodes one answer and exits does.
void startCold(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

// Warm runs reuse the memory of the previous decoding; cold runs first give all free memory
// back to the system, so that every page the decoding touches is a fresh one, as in a command
// that decodes one answer and exits.
void run(benchmark::State& state, bool padded, bool cold = false, int count = 10000) {
  std::string body = listSecretsBody(count);
  const std::size_t size = body.size();
  if (padded) body.resize(size + platform::openapi::kInputPadding, ' ');
  std::string_view text(body.data(), size);
  platform::openapi::DecodeOptions options{.paddedInput = padded};
  double worst = 0;
  for (auto _ : state) {
    if (cold) startCold(state);
    std::size_t before = gLive;
    gPeak = before;
    auto resp =
        qel::clients::models::Decode<qel::clients::models::Secrets20221201ListAppSecretsResponse>(text, options);
    if (!resp || resp->Secrets->size() != static_cast<std::size_t>(count)) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(resp);
    worst = std::max(worst, static_cast<double>(gPeak - before) / static_cast<double>(size));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["body_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_heap_x_body"] = worst;
}

void BM_DecodeListAppSecrets(benchmark::State& state) { run(state, false); }
void BM_DecodeListAppSecretsPadded(benchmark::State& state) { run(state, true); }
void BM_DecodeListAppSecretsCold(benchmark::State& state) { run(state, false, true); }
void BM_DecodeListAppSecretsPaddedCold(benchmark::State& state) { run(state, true, true); }

BENCHMARK(BM_DecodeListAppSecrets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeListAppSecretsPadded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeListAppSecretsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeListAppSecretsPaddedCold)->Unit(benchmark::kMillisecond);

// The padded cold decoding at 1,000, 10,000 and 100,000 secrets: time and memory should grow
// in step with the answer.
void BM_DecodeListAppSecretsPaddedColdBySize(benchmark::State& state) {
  run(state, true, true, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DecodeListAppSecretsPaddedColdBySize)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// Standard output as /dev/null is: everything written is counted and dropped.
class Discarding final : public std::streambuf {
 public:
  std::size_t written = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++written;
    return traits_type::not_eof(c);
  }
};

// The listing as the command does it. Whole: after the answer has arrived, the body decoded in
// place (it carries the padding, as received bodies do) and the result printed as a table
// without colours, then the records and the table freed. Streamed: the answer decoded in the
// pieces it arrives in, each secret's row kept as it is decoded, then the table printed. Cold
// runs start on fresh pages.
void runListing(benchmark::State& state, int count, bool cold, bool streamed = false) {
  namespace models = qel::clients::models;
  std::string body = listSecretsBody(count);
  const std::size_t size = body.size();
  body.resize(size + platform::openapi::kInputPadding, ' ');
  const std::string_view text(body.data(), size);
  Discarding sink;
  std::ostream out(&sink);
  std::istream in(nullptr);
  const platform::term::Ui ui(out, in);
  const qel::command::Screen screen{ui};
  const platform::openapi::DecodeOptions options{.allowTrailing = true, .paddedInput = true};
  for (auto _ : state) {
    if (cold) startCold(state);
    sink.written = 0;
    std::unique_ptr<qel::command::Displayer> result;
    if (streamed) {
      qel::command::SecretRows rows;
      models::Secrets20221201ListAppSecretsResponse answer;
      platform::openapi::RecordListStream<models::Secrets20221201ListAppSecretsResponse, models::Secrets20221201Secret>
          stream(
              answer, "secrets", [&rows](bool) { rows.Clear(); },
              [&rows](const models::Secrets20221201Secret* secret) { rows.Add(secret); }, {.allowTrailing = true});
      for (std::size_t at = 0; at < size; at += kPiece) stream.Feed(text.substr(at, kPiece));
      if (platform::Error err = stream.Finish()) {
        state.SkipWithError(err.Text().c_str());
        break;
      }
      result = std::move(rows).Result(screen);
    } else {
      auto answer = std::make_shared<models::Secrets20221201ListAppSecretsResponse>();
      if (platform::Error err = models::DecodeInto(text, *answer, options)) {
        state.SkipWithError(err.Text().c_str());
        break;
      }
      result = qel::command::secretsListResult(std::move(answer), screen);
    }
    if (qel::command::displayOutput("", *result) != 0) {
      state.SkipWithError("printing failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["body_MB"] = static_cast<double>(size) / 1e6;
  state.counters["table_MB"] = static_cast<double>(sink.written) / 1e6;
}

void BM_ListSecretsTable(benchmark::State& state) { runListing(state, 10'000, false); }
void BM_ListSecretsTableCold(benchmark::State& state) { runListing(state, 10'000, true); }
void BM_ListSecretsTableStreamed(benchmark::State& state) { runListing(state, 10'000, false, true); }
void BM_ListSecretsTableStreamedCold(benchmark::State& state) { runListing(state, 10'000, true, true); }
BENCHMARK(BM_ListSecretsTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSecretsTableCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSecretsTableStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSecretsTableStreamedCold)->Unit(benchmark::kMillisecond);

// The cold listing at 1,000, 10,000 and 100,000 secrets, whole and streamed.
void BM_ListSecretsTableColdBySize(benchmark::State& state) {
  runListing(state, static_cast<int>(state.range(0)), true);
}
void BM_ListSecretsTableStreamedColdBySize(benchmark::State& state) {
  runListing(state, static_cast<int>(state.range(0)), true, true);
}
BENCHMARK(BM_ListSecretsTableColdBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSecretsTableStreamedColdBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The three columns of the listing (Name, Latest Version, Created At), collected from each
// secret as the table does, whichever way the secrets were decoded.
using Row = std::array<std::string, 3>;

void addRow(std::vector<Row>& rows, const qel::clients::models::Secrets20221201Secret* secret) {
  Row& row = rows.emplace_back();
  if (secret == nullptr) return;
  row[0] = secret->Name;
  row[1] = secret->LatestVersion;
  platform::openapi::AppendDateTime(row[2], secret->CreatedAt);
}

// The columns of the answer decoded whole (padded, as a received body) or streamed in pieces
// as they would arrive, each secret dropped once its columns are taken. Cold runs start on
// fresh pages. Reports the heap's peak during one decoding, rows included.
void runColumns(benchmark::State& state, bool streamed, int count, bool cold, bool collect = true) {
  namespace models = qel::clients::models;
  std::string body = listSecretsBody(count);
  const std::size_t size = body.size();
  body.resize(size + platform::openapi::kInputPadding, ' ');
  const std::string_view text(body.data(), size);
  const platform::openapi::DecodeOptions options{.allowTrailing = true, .paddedInput = true};
  double peak = 0;
  for (auto _ : state) {
    if (cold) startCold(state);
    const std::size_t before = gLive;
    gPeak = before;
    std::vector<Row> rows;
    models::Secrets20221201ListAppSecretsResponse answer;
    platform::Error err;
    if (streamed) {
      platform::openapi::RecordListStream<models::Secrets20221201ListAppSecretsResponse, models::Secrets20221201Secret>
          stream(
              answer, "secrets", [&rows](bool) { rows.clear(); },
              [&rows, collect](const models::Secrets20221201Secret* secret) {
                if (collect) {
                  addRow(rows, secret);
                } else {
                  rows.resize(1);
                  if (secret != nullptr) benchmark::DoNotOptimize(secret->Name);
                }
              },
              options);
      for (std::size_t at = 0; at < size; at += kPiece) stream.Feed(text.substr(at, kPiece));
      err = stream.Finish();
    } else {
      err = models::DecodeInto(text, answer, options);
      if (!err) {
        for (const auto& secret : *answer.Secrets) addRow(rows, secret.get());
      }
      answer.Secrets.reset();
    }
    if (err || rows.size() != (collect ? static_cast<std::size_t>(count) : 1)) {
      state.SkipWithError(err ? err.Text().c_str() : "rows missing");
      break;
    }
    benchmark::DoNotOptimize(rows);
    peak = std::max(peak, static_cast<double>(gPeak - before));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["body_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_heap_MB"] = peak / 1e6;
  state.counters["peak_heap_x_body"] = peak / static_cast<double>(size);
}

void BM_ColumnsWholeBySize(benchmark::State& state) {
  runColumns(state, false, static_cast<int>(state.range(0)), false);
}
void BM_ColumnsStreamedBySize(benchmark::State& state) {
  runColumns(state, true, static_cast<int>(state.range(0)), false);
}
void BM_ColumnsWholeColdBySize(benchmark::State& state) {
  runColumns(state, false, static_cast<int>(state.range(0)), true);
}
void BM_ColumnsStreamedColdBySize(benchmark::State& state) {
  runColumns(state, true, static_cast<int>(state.range(0)), true);
}
// The secrets only visited, for the decoder's own share of the heap.
void BM_VisitStreamedBySize(benchmark::State& state) {
  runColumns(state, true, static_cast<int>(state.range(0)), false, false);
}
BENCHMARK(BM_VisitStreamedBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsWholeBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsStreamedBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsWholeColdBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsStreamedColdBySize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Growth of the resident set's high-water mark over one decoding, in a child process so that
// no earlier allocation hides it; a multiple of the body size, or a negative value on failure.
// Decodes the answer streamed in pieces, visiting each secret; whether it decoded.
bool decodeStreamed(std::string_view text) {
  namespace models = qel::clients::models;
  models::Secrets20221201ListAppSecretsResponse answer;
  std::size_t seen = 0;
  platform::openapi::RecordListStream<models::Secrets20221201ListAppSecretsResponse, models::Secrets20221201Secret>
      stream(
          answer, "secrets", [](bool) {}, [&seen](const models::Secrets20221201Secret*) { ++seen; },
          {.allowTrailing = true});
  for (std::size_t at = 0; at < text.size(); at += kPiece) stream.Feed(text.substr(at, kPiece));
  return !stream.Finish() && seen > 0;
}

double residentGrowth(bool padded, int count = 10000, bool streamed = false) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    std::string body = listSecretsBody(count);
    const std::size_t size = body.size();
    if (padded) body.resize(size + platform::openapi::kInputPadding, ' ');
    const long before = maxResidentKiB();
    const std::string_view text(body.data(), size);
    const bool decoded =
        streamed ? decodeStreamed(text)
                 : qel::clients::models::Decode<qel::clients::models::Secrets20221201ListAppSecretsResponse>(
                       text, {.paddedInput = padded})
                       .has_value();
    double growth = decoded ? static_cast<double>(maxResidentKiB() - before) * 1024.0 / static_cast<double>(size) : -1;
    ssize_t written = write(fds[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  double growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return growth;
}

}  // namespace

int main(int argc, char** argv) {
  // Fixed thresholds keep the allocator from changing its mind between warm runs (it would
  // otherwise map and unmap the large buffers at times of its own choosing).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::AddCustomContext("rss_growth_x_body", fmt::format("{:.2f}", residentGrowth(false)));
  benchmark::AddCustomContext("rss_growth_x_body_padded", fmt::format("{:.2f}", residentGrowth(true)));
  benchmark::AddCustomContext("rss_growth_x_body_streamed", fmt::format("{:.2f}", residentGrowth(false, 10000, true)));
  for (int count : {1'000, 100'000}) {
    benchmark::AddCustomContext(fmt::format("rss_growth_x_body_padded_{}", count),
                                fmt::format("{:.2f}", residentGrowth(true, count)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }
