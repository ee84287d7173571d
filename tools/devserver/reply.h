#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

// gRPC status codes that the services put into their error bodies.
enum class Code : int {
  Ok = 0,
  InvalidArgument = 3,
  NotFound = 5,
  AlreadyExists = 6,
  PermissionDenied = 7,
  FailedPrecondition = 9,
  Unimplemented = 12,
  Internal = 13,
  Unauthenticated = 16,
};

// One answer, before it is put on the wire.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// A JSON answer with the given status.
Reply JsonReply(int status, std::string body);

// The error body the services send: {"code":N,"message":"...","details":[]}.
std::string RpcStatusBody(Code code, std::string_view message);
Reply RpcError(int status, Code code, std::string_view message);

// Shorthands for the errors every service shares.
Reply BadRequest(std::string_view message);
Reply NotFound(std::string_view message);
Reply Conflict(std::string_view message);
Reply Unauthenticated(std::string_view message);

}  // namespace devserver
