/*
 * Gives the command tests a logged-in sandbox whose server has known contents and a fixed clock,
 * so that output can be compared exactly. A test runs qel, then takes the logged requests with
 * Seen, which also stores their bodies for Body to read until the next Seen. Fail and Answer put
 * one-time replies in front of the server's own behaviour and must be called before the run they
 * are meant for.
 */
#include "e2e_commands/commands_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace qel::testing {

namespace {

std::string defaultSeed() {
  std::string versions;
  // Version i is created on day i of the month: 3 gives the value "v3", the time
  // 2023-07-03T08:00:00.5Z and the creator "Ann 3". The comma goes before every entry but the
  // first.
  for (int i = 1; i <= 12; ++i) {
    versions +=
        fmt::format(R"({}{{"value":"v{}","created_at":"2023-07-{:02}T08:00:00.5Z","created_by":{{"name":"Ann {}"}}}})",
                    i == 1 ? "" : ",", i, i, i);
  }
  // fmt turns doubled braces into single ones; the lone {} receives the versions. The \n in the
  // raw string stays a JSON escape, which makes the description two lines long.
  return fmt::format(
      R"({{"organizations":[{{"id":"org-1","name":"Org","projects":[{{"id":"proj-1","name":"Proj","apps":[
    {{"name":"web","description":"Web front end\nsecond line","created_at":"2023-05-01T10:20:30.123456Z","secrets":[
      {{"name":"db_url","value":"postgres://db?a=1&b=<2>","created_at":"2023-05-02T10:20:30Z"}},
      {{"name":"api_key","created_at":"2023-07-01T08:00:00Z","versions":[{}]}}]}},
    {{"name":"api","description":"Äpi <v2> & more","created_at":"2023-06-01T00:00:00Z"}}]}}]}}]}})",
      versions);
}

devserver::Options options(const std::string& seed) {
  devserver::Options o = SeedOptions(seed);
  const auto fixed = devserver::ParseTime(kNow);
  // The parsed time is copied into the closure, so the clock does not depend on the local
  // variable. kNow has to parse, since the result is dereferenced unchecked.
  o.clock = [t = *fixed] { return t; };
  return o;
}

}  // namespace

CommandsSandbox::CommandsSandbox() : CommandsSandbox(defaultSeed()) {}

CommandsSandbox::CommandsSandbox(const std::string& seedJson) : LoggedInSandbox(options(seedJson)) {}

std::vector<std::string> CommandsSandbox::Seen() {
  std::vector<std::string> out;
  bodies_.clear();
  const std::string base = SecretsBase();
  for (const devserver::LoggedRequest& r : server().Requests()) {
    // Requests to other servers are left out of both lists, which keeps Body(i) in step with the
    // i-th line returned.
    if (r.server != "api") continue;
    bodies_.push_back(r.body);
    std::string path = r.path.starts_with(base) ? "~" + r.path.substr(base.size()) : r.path;
    out.push_back(r.method + " " + path + (r.query.empty() ? "" : "?" + r.query));
  }
  // Emptying the log makes the next call start from here.
  server().ClearRequests();
  return out;
}

Outcome CommandsSandbox::RunSeen(std::vector<std::string> args, std::vector<std::string> extraEnv) {
  // Requests of earlier plain Run calls are included if no Seen came between. Standard error is
  // not part of the outcome.
  ProcessResult r = Run(std::move(args), std::move(extraEnv));
  return {r.status, r.out, Seen()};
}

void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "status " << outcome.status << ", out " << ::testing::PrintToString(outcome.out) << ", requests "
      << ::testing::PrintToString(outcome.seen);
}

void ExpectRefusedBeforeAnyRequest(const std::vector<Refusal>& refusals) {
  CommandsSandbox s;
  for (const Refusal& c : refusals) {
    EXPECT_EQ(s.RunSeen(c.args), (Outcome{1, c.want, {}})) << ::testing::PrintToString(c.args);
  }
}

platform::json::Value CommandsSandbox::Body(std::size_t i) const {
  if (i >= bodies_.size()) {
    ADD_FAILURE() << "no request " << i;
    return {};
  }
  auto parsed = platform::json::Parse(bodies_[i]);
  EXPECT_TRUE(parsed) << "body " << bodies_[i];
  return parsed ? *parsed : platform::json::Value();
}

void CommandsSandbox::Fail(const std::string& method, const std::string& path, int status, const std::string& message) {
  devserver::FaultRule rule;
  rule.method = method;
  rule.path = SecretsBase() + path;
  rule.status = status;
  // The message is inserted without escaping, so it must not contain quotes or backslashes.
  rule.body = fmt::format(R"({{"code":9,"details":[],"message":"{}"}})", message);
  rule.times = 1;
  server().faults().Add(rule);
}

void CommandsSandbox::Answer(const std::string& method, const std::string& path, const std::string& body) {
  devserver::FaultRule rule;
  rule.method = method;
  rule.path = SecretsBase() + path;
  rule.status = 200;
  rule.body = body;
  rule.times = 1;
  server().faults().Add(rule);
}

std::vector<std::string> Keys(const platform::json::Value& object) {
  std::vector<std::string> keys;
  // A value that is not an object gives an empty list instead of an error.
  if (object.kind() != platform::json::Value::Kind::Object) return keys;
  for (const auto& [key, value] : object.Members()) keys.push_back(key);
  return keys;
}

}  // namespace qel::testing
