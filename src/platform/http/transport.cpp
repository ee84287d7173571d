/*
 * Sends requests over libcurl connections and keeps finished ones for reuse. RoundTrip validates
 * the request, chooses a proxy, takes an idle connection for the same destination or makes a new
 * one, and puts it back after a successful exchange if it is still reusable. While in use, a
 * connection belongs to one call alone and is absent from the pool. The pool's mutex guards the
 * idle lists and their count, and connections being dropped are moved out so that they close after
 * the lock is released.
 */
#include "platform/http/transport.h"

#include <sched.h>

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/http/curl_exchange.h"
#include "platform/strings.h"

namespace platform::http {

namespace {

using detail::CurlConn;

// The affinity mask counts the processors this process may run on, which can be fewer than the
// machine has.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A pooled connection and the time it was put back, from which its idle age is measured.
struct IdleConn {
  std::unique_ptr<CurlConn> conn;
  SteadyClock::time_point since;
};

}  // namespace

// Idle connection slots keyed by where they lead (scheme, host and port, proxy).
struct PooledTransport::Pool {
  std::mutex mu;
  // No key maps to an empty list once the lock is released; take and evictOldest rely on this when
  // they call back() and front().
  std::map<std::string, std::deque<IdleConn>> idle;  // most recently used at the back
  int idleCount = 0;

  // Takes the most recent live slot for key; expired slots are handed back in dead for closing
  // outside the lock.
  std::unique_ptr<CurlConn> take(const std::string& key, Duration idleTimeout,
                                 std::vector<std::unique_ptr<CurlConn>>& dead) {
    std::lock_guard lock(mu);
    auto now = SteadyClock::now();
    for (auto it = idle.begin(); it != idle.end();) {
      auto& list = it->second;
      // Sweeps every destination, not just key. The front is the longest idle, so the loop can
      // stop at the first one still fresh. A zero timeout turns expiry off.
      while (!list.empty() && idleTimeout > Duration::zero() && now - list.front().since >= idleTimeout) {
        dead.push_back(std::move(list.front().conn));
        list.pop_front();
        --idleCount;
      }
      it = list.empty() ? idle.erase(it) : std::next(it);
    }
    auto it = idle.find(key);
    if (it == idle.end()) return nullptr;
    auto conn = std::move(it->second.back().conn);
    it->second.pop_back();
    --idleCount;
    if (it->second.empty()) idle.erase(it);
    return conn;
  }

  // Keeps conn for reuse within the limits; returns what is to be closed.
  std::vector<std::unique_ptr<CurlConn>> put(const std::string& key, std::unique_ptr<CurlConn> conn, int maxIdle,
                                             int maxPerHost) {
    std::vector<std::unique_ptr<CurlConn>> dead;
    std::lock_guard lock(mu);
    // This lookup creates the list if it is missing, so the refusal path below must erase it again
    // when empty.
    auto& list = idle[key];
    if (maxPerHost <= 0 || static_cast<int>(list.size()) >= maxPerHost) {
      dead.push_back(std::move(conn));
      if (list.empty()) idle.erase(key);
      return dead;
    }
    list.push_back({std::move(conn), SteadyClock::now()});
    ++idleCount;
    // The total limit applies across all destinations, and zero or less means no limit. Adding
    // first and evicting after lets the new connection displace an older one.
    if (maxIdle > 0 && idleCount > maxIdle) evictOldest(dead);
    return dead;
  }

  // The caller must hold mu. Comparing the front of each list is enough, since each is ordered by
  // age.
  void evictOldest(std::vector<std::unique_ptr<CurlConn>>& dead) {
    auto oldest = idle.end();
    for (auto it = idle.begin(); it != idle.end(); ++it) {
      if (oldest == idle.end() || it->second.front().since < oldest->second.front().since) oldest = it;
    }
    if (oldest == idle.end()) return;
    dead.push_back(std::move(oldest->second.front().conn));
    oldest->second.pop_front();
    --idleCount;
    if (oldest->second.empty()) idle.erase(oldest);
  }
};

TransportSettings DefaultTransportSettings(const os::Environment& env) {
  TransportSettings s;
  s.proxy = ProxyFromEnvironment(env);
  // With 8 usable processors, up to 9 idle connections are kept per destination.
  s.maxIdleConnsPerHost = usableProcessors() + 1;
  s.envCaFile = env.Get("SSL_CERT_FILE");
  s.envCaDir = env.Get("SSL_CERT_DIR");
  return s;
}

TransportSettings DefaultTransportSettings() { return DefaultTransportSettings(os::ProcessEnvironment()); }

PooledTransport::PooledTransport(TransportSettings settings)
    : settings_(std::move(settings)), pool_(std::make_unique<Pool>()) {}

// Defined here because destroying the pool pointer needs the complete Pool type.
PooledTransport::~PooledTransport() = default;

int PooledTransport::IdleConnections() const {
  std::lock_guard lock(pool_->mu);
  return pool_->idleCount;
}

void PooledTransport::CloseIdleConnections() {
  // Declared outside the locked block, so the swapped-out connections are destroyed after the
  // mutex is free. Connections in use are not in the map and stay open.
  std::map<std::string, std::deque<IdleConn>> closing;
  {
    std::lock_guard lock(pool_->mu);
    closing.swap(pool_->idle);
    pool_->idleCount = 0;
  }
}

Result<Response> PooledTransport::RoundTrip(Request& request) {
  const Url& url = request.url;
  if (url.scheme != "http" && url.scheme != "https") {
    return Fail(NewError(fmt::format("unsupported protocol scheme {}", Quote(url.scheme))));
  }
  if (url.host.empty()) return Fail(NewError("http: no Host in request URL"));
  // Checked before a connection is taken, so a request already cancelled does not use one up.
  if (auto err = request.context.Err()) return Fail(err);
  std::string proxy;
  if (settings_.proxy) {
    auto chosen = settings_.proxy(url);
    if (!chosen) return Fail(chosen.error());
    proxy = std::move(*chosen);
  }
  detail::EnsureCurlInitialised();
  std::string key = url.scheme + "://" + url.host + "|" + proxy;
  std::vector<std::unique_ptr<CurlConn>> dead;
  auto conn = pool_->take(key, settings_.idleConnTimeout, dead);
  // Closes the expired connections now instead of holding them open during the exchange.
  dead.clear();
  if (!conn) conn = std::make_unique<CurlConn>();
  if (!conn->ok()) return Fail(NewError("http: cannot create a libcurl handle"));
  auto response = conn->Exchange(request, proxy, settings_);
  // After an error, or when it cannot be reused, the connection stays in conn and is closed on
  // return.
  if (response && conn->reusable()) {
    dead = pool_->put(key, std::move(conn), settings_.maxIdleConns, settings_.maxIdleConnsPerHost);
  }
  return response;
}

std::shared_ptr<PooledTransport> DefaultPooledTransport(const os::Environment& env) {
  return std::make_shared<PooledTransport>(DefaultTransportSettings(env));
}

std::shared_ptr<PooledTransport> DefaultPooledTransport() { return DefaultPooledTransport(os::ProcessEnvironment()); }

}  // namespace platform::http
