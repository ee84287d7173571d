#pragma once

// Internal to the pooled transport: one libcurl connection slot and one exchange on it.

#include <curl/curl.h>

#include <string>

#include "platform/http/round_tripper.h"
#include "platform/http/transport.h"

namespace platform::http::detail {

// Initialises libcurl once per process, on first use.
void EnsureCurlInitialised();

// A connection slot: a multi handle that caches at most one connection, and the easy handle
// that runs the exchanges on it. Driving the transfer through the multi handle lets a
// cancelled context wake the transfer at once.
class CurlConn {
 public:
  CurlConn();
  ~CurlConn();
  CurlConn(const CurlConn&) = delete;
  CurlConn& operator=(const CurlConn&) = delete;

  bool ok() const { return multi_ != nullptr && easy_ != nullptr; }

  // Sends request (its URL already checked) through proxy ("" for none). On return, reusable()
  // says whether the connection may serve another request.
  Result<Response> Exchange(const Request& request, const std::string& proxy, const TransportSettings& settings);
  bool reusable() const { return reusable_; }

 private:
  // The options of one exchange, set on the freshly reset easy handle: where to and how long
  // to wait; how the server is verified (https only); the method and body; the header lines,
  // which stay owned by headers until the exchange ends.
  void configureConnection(const Request& request, const std::string& proxy, const TransportSettings& settings);
  void configureTls(const TransportSettings& settings);
  void configureMethod(const Request& request);
  void configureHeaders(const Request& request, curl_slist*& headers);
  Result<CURLcode> perform(const Context& context);

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  bool reusable_ = false;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace platform::http::detail
