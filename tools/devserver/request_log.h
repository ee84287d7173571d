#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devserver/clock.h"
#include "platform/error.h"

namespace devserver {

// One request as it arrived, with the status it was answered with.
struct LoggedRequest {
  Time time;
  std::string server;  // "auth" or "api"
  std::string method;
  std::string path;   // raw, as sent
  std::string query;  // raw, without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 0;

  // The first value of a header, compared without regard to case, or empty.
  std::string Header(std::string_view name) const;
};

// Every request in memory (for in-process tests, and the control endpoint), and optionally as
// JSON lines in a file. The file leaves out bodies and credential header values, because it is
// meant to be kept and shared (a CI artifact); the memory copy is whole. Safe for concurrent use.
class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  platform::Error OpenFile(const std::string& path);
  void Append(LoggedRequest entry);
  std::vector<LoggedRequest> Snapshot() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> entries_;
  std::FILE* file_ = nullptr;
};

// The JSON line written to the file for one entry.
std::string LogLine(const LoggedRequest& entry);
// The whole entries (bodies included) as a JSON array, for the control endpoint.
std::string LogJson(const std::vector<LoggedRequest>& entries);

}  // namespace devserver
