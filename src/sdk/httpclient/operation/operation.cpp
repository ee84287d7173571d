/*
 * Writes path and query parameters into a request, words the texts of success and default answers,
 * and decodes free-form JSON bodies. The operation templates call these functions: the writers
 * while a request is built, the decoder once its answer has arrived.
 */
#include <fmt/format.h>

#include <cctype>

#include "sdk/httpclient/operation/answers.h"
#include "sdk/httpclient/operation/call.h"
#include "sdk/httpclient/operation/params.h"

namespace sdk::httpclient::operation {

using platform::Error;
using platform::http::openapi::ClientRequest;

Error WritePath(ClientRequest& r, std::string_view name, const std::string& value) {
  return r.SetPathParam(name, value);
}

Error WriteQuery(ClientRequest& r, std::string_view name, const std::optional<std::string>& value) {
  // Skipping counts as success, so WriteToRequest goes on to the next parameter.
  if (!value || value->empty()) return {};
  return r.SetQueryParam(name, {*value});
}

Error WriteQuery(ClientRequest& r, std::string_view name, const std::optional<std::int64_t>& value) {
  if (!value) return {};
  return r.SetQueryParam(name, {std::to_string(*value)});
}

std::string SuccessText(std::string_view method, std::string_view path, std::string_view name,
                        std::string_view payload) {
  std::string id(name);
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char may hold.
  if (!id.empty()) id[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(id[0])));
  return fmt::format("[{} {}][200] {}OK  {}", method, path, id, payload);
}

std::string DefaultText(std::string_view method, std::string_view path, int code, std::string_view id,
                        std::string_view payload) {
  return fmt::format("[{} {}][{}] {} default  {}", method, path, code, id, payload);
}

Error DecodePayload(const platform::http::openapi::Consumer& consumer,
                    const platform::http::openapi::ClientResponse& response, platform::json::Value& out) {
  // Cleared first, so neither an empty body nor a failed decode leaves the caller's earlier value
  // in out.
  out = platform::json::Value();
  return consumer.Consume(response.Body(), [&out](std::string_view json) -> Error {
    auto value = platform::openapi::DecodeFreeForm(json);
    if (!value) return value.error();
    out = std::move(*value);
    return {};
  });
}

}  // namespace sdk::httpclient::operation
