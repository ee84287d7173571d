/*
 * Builds error answers in layers: a shorthand fixes the HTTP status and the matching gRPC code,
 * RpcError joins them, RpcStatusBody encodes the body and JsonReply wraps it.
 */
#include "devserver/reply.h"

#include "platform/json/writer.h"

namespace devserver {

Reply JsonReply(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

std::string RpcStatusBody(Code code, std::string_view message) {
  platform::json::Writer w(false);
  // The code is written as its number, so Conflict sends HTTP 409 with "code":6 in the body.
  w.BeginObject().Key("code").Int(static_cast<int>(code)).Key("message").String(message);
  w.Key("details").BeginArray().EndArray().EndObject();
  return w.Take();
}

Reply RpcError(int status, Code code, std::string_view message) {
  return JsonReply(status, RpcStatusBody(code, message));
}

Reply BadRequest(std::string_view message) { return RpcError(400, Code::InvalidArgument, message); }
Reply NotFound(std::string_view message) { return RpcError(404, Code::NotFound, message); }
Reply Conflict(std::string_view message) { return RpcError(409, Code::AlreadyExists, message); }
Reply Unauthenticated(std::string_view message) { return RpcError(401, Code::Unauthenticated, message); }

}  // namespace devserver
