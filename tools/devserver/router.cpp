/*
 * Keeps routes in the order they were added and sends a call to the first one that fits. Dispatch
 * compares segments, then the method, then fills the params, runs the guard and finally the
 * handler. Since params come from the chosen pattern, a handler may only ask for names its own
 * route declares.
 */
#include "devserver/router.h"

namespace devserver {

// The lookup is exact, so the name must be passed in lower case, as the map's keys are.
std::string Call::Header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

void Router::Add(std::string method, const std::string& pattern, Handler handler, Guard guard) {
  auto segments = PathSegments(pattern);
  routes_.push_back({std::move(method), std::move(*segments), std::move(handler), std::move(guard)});
}

// Compares the path only; the method is left to Dispatch so that it can tell 405 from 404. A
// placeholder takes exactly one segment, whatever its text.
bool Router::matches(const Route& route, Call& call) {
  if (route.pattern.size() != call.segments.size()) return false;
  for (std::size_t i = 0; i < route.pattern.size(); ++i) {
    const std::string& p = route.pattern[i];
    bool placeholder = p.size() > 2 && p.front() == '{' && p.back() == '}';
    if (!placeholder && p != call.segments[i]) return false;
  }
  return true;
}

Reply Router::Dispatch(Call& call) const {
  bool otherMethod = false;
  for (const auto& route : routes_) {
    if (!matches(route, call)) continue;
    if (route.method != call.method) {
      // Keeps looking, because a later route may have the same path with the right method, as with
      // GET and POST on one collection.
      otherMethod = true;
      continue;
    }
    call.params.clear();
    for (std::size_t i = 0; i < route.pattern.size(); ++i) {
      const std::string& p = route.pattern[i];
      if (p.front() == '{') call.params[p.substr(1, p.size() - 2)] = call.segments[i];
    }
    // The guard runs after the params are filled, so it can use them, and before the handler,
    // which a refusal skips.
    if (route.guard) {
      if (auto refused = route.guard(call)) return *refused;
    }
    return route.handler(call);
  }
  if (otherMethod) return RpcError(405, Code::Unimplemented, "method " + call.method + " is not allowed for this path");
  return NotFound("no such path");
}

}  // namespace devserver
