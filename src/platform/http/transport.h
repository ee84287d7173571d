#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/round_tripper.h"
#include "platform/http/tls.h"
#include "platform/os/env.h"

namespace platform::http {

// The proxy for a request: its URL text, or "" to connect directly.
using ProxyFunc = std::function<Result<std::string>(const Url& target)>;

// Proxy settings as the environment gives them.
struct ProxyConfig {
  std::string httpProxy;   // for "http" URLs
  std::string httpsProxy;  // for "https" URLs
  std::string noProxy;     // comma-separated: "*", host, .domain, domain, IP, CIDR, each with optional ":port"
};

// The proxy config chooses for target: "" for a direct connection (no proxy for the scheme, a
// loopback host, or a no-proxy match); a proxy without scheme gets "http://". Fails with
// "invalid proxy address <quoted>" when the proxy names no host.
Result<std::string> ProxyFor(const ProxyConfig& config, const Url& target);

// The proxy settings of env: http_proxy/HTTP_PROXY (plain HTTP), https_proxy/HTTPS_PROXY (TLS)
// and no_proxy/NO_PROXY (hosts reached directly); the upper-case name wins, empty means unset.
ProxyConfig ProxyConfigFrom(const os::Environment& env);

// Chooses the proxy by ProxyFor from the proxy settings env has now (they are read here, once).
ProxyFunc ProxyFromEnvironment(const os::Environment& env);

// Settings of a pooled transport; DefaultTransportSettings() gives the values of
// DefaultPooledTransport.
struct TransportSettings {
  ProxyFunc proxy;  // none: direct
  Duration connectTimeout = std::chrono::seconds(30);
  Duration keepAlive = std::chrono::seconds(30);
  // Try IPv6 and IPv4 alternately, falling back after fallbackDelay.
  bool dualStack = true;
  Duration fallbackDelay = std::chrono::milliseconds(300);
  // Idle connections kept for reuse, all hosts together and per host.
  int maxIdleConns = 100;
  int maxIdleConnsPerHost = 2;
  Duration idleConnTimeout = std::chrono::seconds(90);
  Duration tlsHandshakeTimeout = std::chrono::seconds(10);
  Duration expectContinueTimeout = std::chrono::seconds(1);
  // Negotiate HTTP/2 over TLS (plain HTTP stays HTTP/1.1).
  bool forceAttemptHttp2 = true;
  // How TLS servers are verified. None means no TLS settings of one's own: "http" URLs are
  // sent in plain HTTP, and "https" URLs are verified as with default TlsSettings.
  std::optional<TlsSettings> tls;
  // Trusted roots used when the TLS settings name none of their own (SSL_CERT_FILE and
  // SSL_CERT_DIR): when set they replace the system's, so that a private CA can be trusted
  // without changing the machine. Empty: the system's roots.
  std::string envCaFile;
  std::string envCaDir;
};

// The settings of DefaultPooledTransport: proxies and trusted roots from env (read here), 30 s
// connect time-out and keep-alive, dual stack, 100 idle connections in all and hardware
// concurrency + 1 per host, 90 s idle time-out, 10 s TLS handshake, 1 s expect-continue, HTTP/2
// over TLS, no TLS settings. Without env: the process environment as it is at the call.
TransportSettings DefaultTransportSettings(const os::Environment& env);
TransportSettings DefaultTransportSettings();

// The network transport over libcurl, with a connection pool of its own. Redirects are not
// followed (a 3xx is an answer like any other). Failures carry the cause's text only; the
// client (Client::Do) adds the method and URL. Safe for concurrent use; settings may be
// changed only before the first request. libcurl is initialised on the first request of the
// process, never before.
class PooledTransport final : public RoundTripper {
 public:
  explicit PooledTransport(TransportSettings settings);
  ~PooledTransport() override;
  PooledTransport(const PooledTransport&) = delete;
  PooledTransport& operator=(const PooledTransport&) = delete;

  Result<Response> RoundTrip(Request& request) override;

  const TransportSettings& Settings() const { return settings_; }
  // The TLS settings (a copy), or none.
  std::optional<TlsSettings> Tls() const { return settings_.tls; }
  void SetTls(std::optional<TlsSettings> tls) { settings_.tls = std::move(tls); }

  // Idle connections currently kept for reuse.
  int IdleConnections() const;
  // Closes every idle connection.
  void CloseIdleConnections();

 private:
  struct Pool;
  TransportSettings settings_;
  std::unique_ptr<Pool> pool_;
};

// A new pooled transport with DefaultTransportSettings(env); every call gives a transport with a
// pool of its own.
std::shared_ptr<PooledTransport> DefaultPooledTransport(const os::Environment& env);
std::shared_ptr<PooledTransport> DefaultPooledTransport();

}  // namespace platform::http
