#include "internal/command/transport.h"

#include <string>

#include "build_info.h"

namespace qel::command {

platform::Result<platform::http::Response> transport::RoundTrip(platform::http::Request& request) {
  request.header.Add("x-wbn-requester", std::string("cli-") + build::kVersion);
  return child->RoundTrip(request);
}

void injectRequestInformation(platform::http::openapi::Runtime& runtime) {
  runtime.SetTransport(std::make_shared<transport>(runtime.Transport()));
}

}  // namespace qel::command
