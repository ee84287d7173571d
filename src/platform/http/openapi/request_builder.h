#pragma once

// Internal to the runtime: the request under construction and its conversion into an HTTP
// request.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/message.h"
#include "platform/http/openapi/request.h"

namespace platform::http::openapi::detail {

class RequestBuilder final : public ClientRequest {
 public:
  RequestBuilder(std::string method, std::string pathPattern)
      : method_(std::move(method)), pathPattern_(std::move(pathPattern)) {}

  Error SetTimeout(Duration timeout) override;
  Error SetPathParam(std::string_view name, std::string value) override;
  Error SetQueryParam(std::string_view name, std::vector<std::string> values) override;
  Error SetHeaderParam(std::string_view name, std::vector<std::string> values) override;
  const Header& GetHeaderParams() const override { return header_; }
  Error SetBody(BodyWriter write) override;
  Error SetBodyText(std::string json) override;
  const std::string& GetMethod() const override { return method_; }
  const std::string& GetPath() const override { return pathPattern_; }

  Duration timeout() const { return timeout_; }

  // The HTTP request for scheme://host, with the path under basePath and the given produced
  // media types as "Accept" (unless a writer set one).
  Request Build(const std::string& scheme, const std::string& host, const std::string& basePath,
                const std::vector<std::string>& produces) const;

 private:
  std::string method_;
  std::string pathPattern_;
  Duration timeout_{0};
  std::map<std::string, std::string, std::less<>> pathParams_;
  Values query_;
  Header header_;
  std::optional<std::string> body_;
};

}  // namespace platform::http::openapi::detail
