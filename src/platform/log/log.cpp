/*
 * Writes timestamped lines to one process-wide stream. The functions share a single Sink, whose
 * mutex guards the stream pointer; a null pointer means that messages are dropped.
 */
#include "platform/log/log.h"

#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

namespace platform::log {

namespace {

struct Sink {
  std::mutex mutex;
  std::ostream* output = &std::cerr;
};

Sink& sink() {
  static Sink s;
  return s;
}

std::string prefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(buf, n);
}

}  // namespace

void Print(std::string_view message) {
  Sink& s = sink();
  // Held until after the flush, so lines from different threads cannot mix, and once SetOutput
  // returns, no Print is still using the previous stream.
  std::lock_guard lock(s.mutex);
  if (s.output == nullptr) return;
  std::string line = prefix();
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  s.output->write(line.data(), static_cast<std::streamsize>(line.size()));
  s.output->flush();
}

void SetOutput(std::ostream* output) {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  s.output = output;
}

void Discard() { SetOutput(nullptr); }

bool Discarding() {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  return s.output == nullptr;
}

}  // namespace platform::log
