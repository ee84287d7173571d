#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/json/value.h"
#include "support/logged_in_sandbox.h"

namespace qel::testing {

// A logged-in qel sandbox against a server seeded with the project "proj-1" of "org-1": the app
// "web" (a two-line description) with the secrets "api_key" (twelve versions) and "db_url",
// and the app "api" without secrets, whose description holds "<", ">" and "&". The server's clock stands still at kNow.
// Requests as Seen gives them, or lines of output.
using Lines = std::vector<std::string>;

// What a run came to: its exit status, what it printed and the requests it made (as Seen gives
// them).
struct Outcome {
  int status = -1;
  std::string out;
  Lines seen;

  bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& outcome, std::ostream* os);

class CommandsSandbox : public LoggedInSandbox {
 public:
  CommandsSandbox();
  explicit CommandsSandbox(const std::string& seedJson);

  // The requests the API saw since the last call (or the start), as "METHOD PATH" with the
  // project's path prefix written as "~" and "?QUERY" when there is one.
  std::vector<std::string> Seen();
  // Runs the built qel (as Run does) and takes the requests it made.
  Outcome RunSeen(std::vector<std::string> args, std::vector<std::string> extraEnv = {});
  // The JSON body of the i-th request the last Seen returned.
  platform::json::Value Body(std::size_t i) const;
  // Makes the next requests matching method and path (a glob) fail with status and a status
  // body carrying message.
  void Fail(const std::string& method, const std::string& path, int status, const std::string& message);
  // Makes the next request matching method and path answer 200 with body.
  void Answer(const std::string& method, const std::string& path, const std::string& body);

 private:
  std::vector<std::string> bodies_;
};

// A command line that qel refuses before it sends anything, and what it prints then.
struct Refusal {
  std::vector<std::string> args;
  std::string want;
};

// Runs every refusal in one sandbox: each ends with status 1, prints its text and makes no request.
void ExpectRefusedBeforeAnyRequest(const std::vector<Refusal>& refusals);

// The server's fixed time as qel prints it.
inline constexpr const char* kNow = "2024-03-04T05:06:07.089Z";

// The keys of a JSON object, in order.
std::vector<std::string> Keys(const platform::json::Value& object);

}  // namespace qel::testing
