/*
 * Decides whether a request goes through a proxy, and through which one. The target's scheme
 * selects the proxy address, then loopback hosts and the no-proxy list are checked for a reason to
 * connect directly. An empty result means a direct connection, while an unusable proxy address is
 * an error. Host names are compared as text and not resolved, so address ranges apply just to
 * targets written as IP addresses.
 */
#include <arpa/inet.h>

#include <array>
#include <cstdlib>

#include "platform/http/transport.h"
#include "platform/strings.h"

namespace platform::http {

namespace {

// An empty variable counts as unset, so the lower-case name is then tried.
std::string getEnvAny(const os::Environment& env, const char* upper, const char* lower) {
  // The upper-case name wins when both are set, as the usual tools do.
  for (const char* name : {upper, lower}) {
    if (auto v = env.Get(name); !v.empty()) return v;
  }
  return "";
}

// An address in network byte order; IPv4 uses the first four bytes and leaves the others zero.
struct IpAddress {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  std::size_t size() const { return family == AF_INET ? 4 : 16; }
};

bool parseIp(const std::string& text, IpAddress& ip) {
  if (inet_pton(AF_INET, text.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET6;
    return true;
  }
  return false;
}

bool isLoopback(const std::string& host) {
  if (EqualFold(host, "localhost")) return true;
  IpAddress ip;
  if (!parseIp(host, ip)) return false;
  if (ip.family == AF_INET) return ip.bytes[0] == 127;
  static constexpr std::array<unsigned char, 16> kLoopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return ip.bytes == kLoopback6;
}

bool inCidr(const IpAddress& ip, const std::string& cidr) {
  auto slash = cidr.find('/');
  IpAddress net;
  if (!parseIp(cidr.substr(0, slash), net) || net.family != ip.family) return false;
  int bits = std::atoi(cidr.c_str() + slash + 1);
  for (std::size_t i = 0; i < ip.size() && bits > 0; ++i, bits -= 8) {
    int mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
    if ((ip.bytes[i] & mask) != (net.bytes[i] & mask)) return false;
  }
  return true;
}

// Whether one no_proxy entry (host, .domain, domain, IP or CIDR, optionally with ":port")
// covers the target.
bool entryMatches(std::string entry, const std::string& host, const std::string& port) {
  if (entry.find('/') != std::string::npos) {
    IpAddress ip;
    return parseIp(host, ip) && inCidr(ip, entry);
  }
  std::string entryPort;
  // A port is split off only at a sole colon, so a bare IPv6 address such as ::1 stays whole.
  if (auto colon = entry.rfind(':');
      colon != std::string::npos && entry.find(':') == colon && !entry.starts_with('[')) {
    entryPort = entry.substr(colon + 1);
    entry.resize(colon);
  }
  if (entry.starts_with('[') && entry.ends_with(']')) entry = entry.substr(1, entry.size() - 2);
  if (!entryPort.empty() && entryPort != port) return false;
  entry = ToLower(entry);
  // "*.example.com" becomes ".example.com", and from there both forms behave alike.
  if (entry.starts_with("*.")) entry.erase(0, 1);
  if (entry.starts_with('.')) return host.ends_with(entry) || host == entry.substr(1);
  // The added dot keeps the match on a label boundary: "example.com" covers "api.example.com" but
  // not "badexample.com".
  return host == entry || host.ends_with("." + entry);
}

bool bypassProxy(const Url& target, const std::string& noProxy) {
  std::string host = ToLower(target.Hostname());
  if (host.empty() || isLoopback(host)) return true;
  std::string port = target.Port();
  // The default port is filled in so that an entry "example.com:443" also covers an https URL that
  // names no port.
  if (port.empty()) port = target.scheme == "https" ? "443" : "80";
  for (const auto& raw : Split(noProxy, ",")) {
    std::string entry(TrimSpace(raw));
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entryMatches(entry, host, port)) return true;
  }
  return false;
}

}  // namespace

Result<std::string> ProxyFor(const ProxyConfig& config, const Url& target) {
  const std::string& proxy = target.scheme == "https" ? config.httpsProxy : config.httpProxy;
  if (proxy.empty() || bypassProxy(target, config.noProxy)) return std::string();
  std::string withScheme = proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
  auto parsed = ParseUrl(withScheme);
  if (!parsed || parsed->host.empty()) {
    return Fail(NewError("invalid proxy address " + Quote(proxy)));
  }
  return withScheme;
}

ProxyConfig ProxyConfigFrom(const os::Environment& env) {
  return ProxyConfig{getEnvAny(env, "HTTP_PROXY", "http_proxy"), getEnvAny(env, "HTTPS_PROXY", "https_proxy"),
                     getEnvAny(env, "NO_PROXY", "no_proxy")};
}

ProxyFunc ProxyFromEnvironment(const os::Environment& env) {
  // The settings are read once and captured by value, so later changes to the environment do not
  // reach this function.
  return [config = ProxyConfigFrom(env)](const Url& target) { return ProxyFor(config, target); };
}

}  // namespace platform::http
