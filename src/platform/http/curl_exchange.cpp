#include "platform/http/curl_exchange.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <new>

#include <fmt/format.h>

#include "platform/strings.h"

namespace platform::http::detail {

namespace {

struct Received {
  Response response;
  BodySink* sink = nullptr;
  // The announced length of the body, until the head is complete.
  std::string length;
  // Whether the current answer's head is complete, and so its body's way chosen.
  bool headDone = false;
};

// A body of unknown length grows by doubling, each time with the spare bytes a parser needs
// past its end, so that it is neither moved again at its end nor for a parser.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  std::string& body = received.response.body;
  const std::size_t n = size * count;
  try {
    if (received.response.bodyTaken) {
      received.sink->Write(std::string_view(data, n));
      return n;
    }
    if (body.size() + n + kBodySpare > body.capacity()) {
      body.reserve(std::max(2 * body.capacity(), body.size() + n + kBodySpare));
    }
    body.append(data, n);
  } catch (const std::bad_alloc&) {
    return 0;  // libcurl ends the transfer with a write error
  }
  return n;
}

void parseStatusLine(std::string_view line, Response& r) {
  // "HTTP/1.1 200 OK" or "HTTP/2 200"; an interim or proxy answer starts a new header block.
  r = Response{};
  auto sp = line.find(' ');
  r.proto = std::string(line.substr(0, sp));
  if (sp == std::string_view::npos) return;
  auto rest = line.substr(sp + 1);
  auto sp2 = rest.find(' ');
  auto code = rest.substr(0, sp2);
  std::from_chars(code.data(), code.data() + code.size(), r.statusCode);
  std::string_view reason = sp2 == std::string_view::npos ? std::string_view() : rest.substr(sp2 + 1);
  if (reason.empty()) reason = StatusText(r.statusCode);
  r.status = fmt::format("{} {}", r.statusCode, reason);
}

// Room for the whole announced body and the spare bytes after it, so that the body is never
// moved while it arrives (each move copies all of it and briefly holds it twice). The length
// is the server's word only: beyond what an answer of this client can be, or when the room
// cannot be had, the body grows as it comes, as without a length.
void reserveBody(std::string_view length, std::string& body) {
  constexpr std::size_t kMostReserved = std::size_t{256} << 20;
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
  if (ec != std::errc() || end != length.data() + length.size() || n > kMostReserved) return;
  try {
    body.reserve(body.size() + n + kBodySpare);
  } catch (const std::bad_alloc&) {
    // Growing as the bytes come is still possible.
  }
}

// The blank line that ends a final answer's head chooses where its body goes: to the request's
// sink when the sink takes it, else into the answer, with room for its announced length.
bool headEnded(Received& received) {
  Response& r = received.response;
  received.headDone = true;
  if (r.statusCode < 200) return true;  // an interim answer; the final one follows
  try {
    r.bodyTaken = received.sink != nullptr && received.sink->Begin(r);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!r.bodyTaken) reserveBody(received.length, r.body);
  return true;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  auto& r = received.response;
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    std::string body = std::move(r.body);
    parseStatusLine(line, r);
    r.body = std::move(body);
    received.length.clear();
    received.headDone = false;
  } else if (line.empty()) {
    // Only the blank line that ends a head chooses; nothing after the body (trailers) does.
    // Out of memory, libcurl ends the transfer with a write error.
    if (!received.headDone && !headEnded(received)) return 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string value(TrimSpace(line.substr(colon + 1)));
    if (EqualFold(line.substr(0, colon), "Content-Length")) received.length = value;
    r.header.Add(line.substr(0, colon), std::move(value));
  }
  return size * count;
}

// libcurl's receive buffer of a connection, as large as the curl tool's.
constexpr long kReceiveBuffer = 100 * 1024;

long millis(Duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

long seconds(Duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count()); }

// Wakes a transfer from another thread; disarmed before the slot can be reused or freed.
struct Waker {
  std::mutex mu;
  CURLM* multi = nullptr;
  void wake() {
    std::lock_guard lock(mu);
    if (multi) curl_multi_wakeup(multi);
  }
  void disarm() {
    std::lock_guard lock(mu);
    multi = nullptr;
  }
};

}  // namespace

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlConn::CurlConn() : multi_(curl_multi_init()), easy_(curl_easy_init()) {
  if (multi_) curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
}

CurlConn::~CurlConn() {
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
}

void CurlConn::configureConnection(const Request& request, const std::string& proxy,
                                   const TransportSettings& settings) {
  CURL* h = easy_;
  bool tls = request.url.scheme == "https";
  std::string url = request.url.String();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Large answers arrive in fewer reads (and fewer calls of onBody) than with the default 16 KiB.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());  // "" also keeps libcurl off the environment
  // libcurl has one bound for dialling and handshake together.
  Duration connect = settings.connectTimeout + (tls ? settings.tlsHandshakeTimeout : Duration{});
  if (connect > Duration::zero()) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis(connect));
  if (settings.keepAlive > Duration::zero()) {
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, seconds(settings.keepAlive));
    curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, seconds(settings.keepAlive));
  }
  curl_easy_setopt(h, CURLOPT_HAPPY_EYEBALLS_TIMEOUT_MS, settings.dualStack ? millis(settings.fallbackDelay) : 0L);
  if (settings.idleConnTimeout > Duration::zero()) {
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, seconds(settings.idleConnTimeout));
  }
  curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, millis(settings.expectContinueTimeout));
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   tls && settings.forceAttemptHttp2 ? long{CURL_HTTP_VERSION_2TLS} : long{CURL_HTTP_VERSION_1_1});
}

void CurlConn::configureTls(const TransportSettings& settings) {
  CURL* h = easy_;
  const TlsSettings defaults;
  const TlsSettings& t = settings.tls ? *settings.tls : defaults;
  if (t.insecureSkipVerify) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  } else if (!t.caFile.empty() || !t.caDir.empty()) {
    // Roots of one's own replace the system's altogether.
    curl_easy_setopt(h, CURLOPT_CAINFO, t.caFile.empty() ? nullptr : t.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, t.caDir.empty() ? nullptr : t.caDir.c_str());
  } else {
    if (!settings.envCaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.envCaFile.c_str());
    if (!settings.envCaDir.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, settings.envCaDir.c_str());
  }
}

void CurlConn::configureMethod(const Request& request) {
  CURL* h = easy_;
  const std::string& m = request.method;
  if (m == "GET" && !request.hasBody && request.body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // A POST, PUT or PATCH without a body still says "Content-Length: 0", or a server may wait
    // for a body that never comes.
    if (request.hasBody || !request.body.empty() || m == "POST" || m == "PUT" || m == "PATCH") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
  }
}

void CurlConn::configureHeaders(const Request& request, curl_slist*& headers) {
  for (const auto& [name, values] : request.header.Entries()) {
    for (const auto& v : values) {
      // "Name;" is libcurl's way to send a header with an empty value.
      std::string line = v.empty() ? name + ";" : name + ": " + v;
      headers = curl_slist_append(headers, line.c_str());
    }
  }
  // Headers libcurl would add on its own: send only what the request holds.
  for (const char* name : {"Accept", "Content-Type", "Expect"}) {
    if (!request.header.Has(name)) headers = curl_slist_append(headers, fmt::format("{}:", name).c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
}

Result<CURLcode> CurlConn::perform(const Context& context) {
  auto waker = std::make_shared<Waker>();
  waker->multi = multi_;
  auto subscription = context.OnCancel([waker] { waker->wake(); });
  auto deadline = context.Deadline();
  curl_multi_add_handle(multi_, easy_);
  Error aborted;
  for (;;) {
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
      aborted = NewError(curl_multi_strerror(mc));
      break;
    }
    if (running == 0) break;
    if (auto err = context.Err()) {
      aborted = err;
      break;
    }
    int waitMs = 1000;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - SteadyClock::now());
      waitMs = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, waitMs));
    }
    curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
  }
  waker->disarm();
  CURLcode code = CURLE_OK;
  int pending = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &pending)) {
    if (msg->msg == CURLMSG_DONE) code = msg->data.result;
  }
  curl_multi_remove_handle(multi_, easy_);
  if (aborted) return Fail(aborted);
  return code;
}

Result<Response> CurlConn::Exchange(const Request& request, const std::string& proxy,
                                    const TransportSettings& settings) {
  reusable_ = false;
  curl_easy_reset(easy_);
  errorBuffer_[0] = '\0';
  curl_slist* headers = nullptr;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> freeHeaders(nullptr, curl_slist_free_all);
  configureConnection(request, proxy, settings);
  if (request.url.scheme == "https") configureTls(settings);
  configureMethod(request);
  configureHeaders(request, headers);
  freeHeaders.reset(headers);
  Received received;
  received.sink = request.bodySink;
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &received);
  auto code = perform(request.context);
  if (!code) return Fail(code.error());
  if (*code != CURLE_OK) {
    if (*code == CURLE_OPERATION_TIMEDOUT && request.context.Err()) {
      return Fail(request.context.Err());
    }
    return Fail(NewError(errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(*code)));
  }
  reusable_ = !EqualFold(received.response.header.Get("Connection"), "close");
  received.response.body.reserve(received.response.body.size() + kBodySpare);
  return std::move(received.response);
}

}  // namespace platform::http::detail
