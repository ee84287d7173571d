/*
 * Holds the request checks and small answers that the API handlers share. A handler registered
 * through AddApiRoute is paired with the authentication guard, can read its body with JsonBody and
 * may throw FieldError, which the wrapper turns into a 400.
 */
#include "devserver/service_common.h"

#include "devserver/json_fields.h"
#include "platform/strings.h"

namespace devserver {

void AddApiRoute(Router& router, const ApiContext& api, std::string method, const std::string& pattern,
                 Handler handler) {
  router.Add(
      std::move(method), pattern,
      [h = std::move(handler)](Call& call) {
        try {
          return h(call);
        } catch (const FieldError& e) {
          return BadRequest(e.what());
        }
      },
      api.authenticate);
}

std::variant<platform::json::Value, Reply> JsonBody(const Call& call) {
  std::string type = call.Header("content-type");
  // Compared by prefix, so application/json; charset=utf-8 passes, and so does a request without
  // the header.
  if (!type.empty() && !platform::HasPrefixFold(type, "application/json")) {
    return RpcError(415, Code::InvalidArgument, "the request body must be application/json, not " + type);
  }
  if (platform::TrimSpace(call.body).empty()) return platform::json::Value::Obj({});
  auto doc = platform::json::Parse(call.body);
  if (!doc) return BadRequest("malformed JSON body: " + doc.error().Text());
  if (doc->kind() != platform::json::Value::Kind::Object) return BadRequest("the request body must be a JSON object");
  return std::move(*doc);
}

Principal CallerPrincipal(const Call& call) {
  Principal p = call.caller.principal;
  // A caller without a principal type is recorded as a service named after its subject.
  if (p.type.empty()) p = {"", call.caller.subject, "TYPE_SERVICE"};
  return p;
}

Reply EmptyAnswer() { return JsonReply(200, "{}"); }

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool ValidResourceName(const std::string& name) {
  // _web fails on its first character here, although ValidSecretName takes it; web-1 passes here
  // and fails there.
  if (name.empty() || name.size() > 64 || !isAlnum(name.front())) return false;
  for (char c : name) {
    if (!isAlnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool ValidSecretName(const std::string& name) {
  if (name.empty() || name.size() > 64 || (name.front() >= '0' && name.front() <= '9')) return false;
  for (char c : name) {
    if (!isAlnum(c) && c != '_') return false;
  }
  return true;
}

}  // namespace devserver
