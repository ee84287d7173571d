#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace devserver {

// A fault to inject into the answers of matching requests.
struct FaultRule {
  enum class Action {
    Respond,   // answer normally (or with status/body when status is set)
    Close,     // announce the whole body, send keepBytes of it, then close the connection
    Truncate,  // send a complete answer whose body is cut to keepBytes
  };
  std::string method;  // empty or "*": any method
  std::string path;    // glob over the raw path: "*" within a segment, "**" across segments
  int status = 0;      // 0: the real answer is used
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};
  Action action = Action::Respond;
  std::optional<std::size_t> keepBytes;  // default: half of the body
  int times = 0;                         // matches left; 0 means persistent
  std::string id;                        // assigned when added
};

// The rules in force. Safe for concurrent use.
class Faults {
 public:
  // Adds a rule and returns its id.
  std::string Add(FaultRule rule);
  void Clear();
  std::vector<FaultRule> List() const;
  // The first rule matching the request, with one use of it consumed (a rule whose uses run
  // out is removed).
  std::optional<FaultRule> Take(std::string_view method, std::string_view path);

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  std::size_t next_ = 1;
};

// Rules from JSON: one rule object, an array of them, or {"rules":[...]}. Keys: method, path
// (required), status, body (text, or any JSON value, which is sent as its JSON text),
// content_type, delay_ms, action ("respond", "close", "truncate"), keep_bytes, times.
platform::Result<std::vector<FaultRule>> ParseFaultRules(std::string_view json);
std::string SerializeFaultRules(const std::vector<FaultRule>& rules);

}  // namespace devserver
