/*
 * Records requests in memory and, once a file is open, also as one JSON line each. Append feeds
 * both under one mutex, so the file and the memory list keep the same order. LogLine makes the
 * reduced form for the file, while LogJson encodes entries in full, typically from a Snapshot.
 */
#include "devserver/request_log.h"

#include <cerrno>
#include <cstring>

#include "platform/json/writer.h"
#include "platform/strings.h"

namespace devserver {

std::string LoggedRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (platform::EqualFold(k, name)) return v;
  }
  return {};
}

RequestLog::~RequestLog() {
  if (file_ != nullptr) std::fclose(file_);
}

platform::Error RequestLog::OpenFile(const std::string& path) {
  // Append mode keeps the lines of earlier runs. If opening fails, file_ stays as it was and
  // requests are still kept in memory.
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return platform::NewError("open " + path + ": " + std::strerror(errno));
  std::lock_guard lock(mutex_);
  file_ = f;
  return {};
}

void RequestLog::Append(LoggedRequest entry) {
  std::string line = file_ != nullptr ? LogLine(entry) + "\n" : std::string();
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushing after each line hands it to the operating system, so it is not lost in the stdio
    // buffer if the process dies.
    std::fflush(file_);
  }
  entries_.push_back(std::move(entry));
}

// Returns a copy, so the caller can walk it without the lock while requests keep arriving.
std::vector<LoggedRequest> RequestLog::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Empties only the memory list; lines already in the file remain.
void RequestLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

namespace {

bool isCredentialHeader(std::string_view name) {
  return platform::EqualFold(name, "authorization") || platform::EqualFold(name, "proxy-authorization") ||
         platform::EqualFold(name, "cookie") || platform::EqualFold(name, "x-devserver-token");
}

// Keeps the scheme ("Bearer", "Basic") so the log still shows how a request authenticated.
std::string redacted(std::string_view value) {
  // "Bearer abc" becomes "Bearer [redacted]". A value without a space has no scheme to keep and is
  // replaced whole.
  std::size_t space = value.find(' ');
  return space == std::string_view::npos ? "[redacted]" : std::string(value.substr(0, space)) + " [redacted]";
}

void common(platform::json::Writer& w, const LoggedRequest& e) {
  w.Key("time").String(FormatTime(e.time)).Key("server").String(e.server).Key("method").String(e.method);
  w.Key("path").String(e.path).Key("query").String(e.query).Key("status").Int(e.status);
}

}  // namespace

std::string LogLine(const LoggedRequest& e) {
  platform::json::Writer w(false);
  w.BeginObject();
  common(w, e);
  w.Key("headers").BeginObject();
  for (const auto& [k, v] : e.headers) w.Key(k).String(isCredentialHeader(k) ? redacted(v) : v);
  w.EndObject().Key("body_bytes").Int(static_cast<std::int64_t>(e.body.size())).EndObject();
  return w.Take();
}

std::string LogJson(const std::vector<LoggedRequest>& entries) {
  platform::json::Writer w(false);
  w.BeginObject().Key("requests").BeginArray();
  for (const auto& e : entries) {
    w.BeginObject();
    common(w, e);
    w.Key("headers").BeginArray();
    // Pairs in an array, not an object, keep repeated headers and their order.
    for (const auto& [k, v] : e.headers) w.BeginArray().String(k).String(v).EndArray();
    w.EndArray().Key("body").String(e.body).EndObject();
  }
  w.EndArray().EndObject();
  return w.Take();
}

}  // namespace devserver
