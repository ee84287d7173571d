/*
 * Registers the routes that list, add and clear fault rules and that read and clear the request
 * log, with one token guard on each. The handlers hold references to faults and log, so both must
 * live as long as the routes can be called, while the guard keeps its own copy of the token.
 */
#include "devserver/control.h"

#include "devserver/crypto.h"
#include "platform/json/writer.h"

namespace devserver {

void AddControlRoutes(Router& router, Faults& faults, RequestLog& log, const std::string& token) {
  Guard guard = [token](Call& call) -> std::optional<Reply> {
    if (ConstantTimeEqual(call.Header("x-devserver-token"), token)) return std::nullopt;
    return Unauthenticated("the control endpoints need the header X-Devserver-Token");
  };
  router.Add(
      "GET", "/devserver/faults", [&faults](Call&) { return JsonReply(200, SerializeFaultRules(faults.List())); },
      guard);
  router.Add(
      "POST", "/devserver/faults",
      [&faults](Call& call) {
        auto rules = ParseFaultRules(call.body);
        if (!rules) return BadRequest(rules.error().Text());
        platform::json::Writer w(false);
        w.BeginObject().Key("ids").BeginArray();
        // The whole list has parsed by now, so one bad rule means that none is added. The ids come
        // back in the order the rules were sent.
        for (auto& r : *rules) w.String(faults.Add(std::move(r)));
        w.EndArray().EndObject();
        return JsonReply(200, w.Take());
      },
      guard);
  router.Add(
      "DELETE", "/devserver/faults",
      [&faults](Call&) {
        faults.Clear();
        return JsonReply(200, "{}");
      },
      guard);
  router.Add(
      "GET", "/devserver/requests", [&log](Call&) { return JsonReply(200, LogJson(log.Snapshot())); }, guard);
  router.Add(
      "DELETE", "/devserver/requests",
      [&log](Call&) {
        log.Clear();
        return JsonReply(200, "{}");
      },
      guard);
}

}  // namespace devserver
