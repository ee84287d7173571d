// Known secret values, a known client secret and the session's tokens, followed through every
// command, succeeding and failing: only the credential cache holds a token, and only
// "--plaintext" and run's child ever get a value.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_faults/fault_check.h"
#include "platform/os/env.h"
#include "sdk/auth/cache.h"

namespace qel::testing {
namespace {

// Runs qel commands against a devserver seeded with recognisable strings and fails where one of
// them turns up outside its allowed places. The fixture seeds two secret values and a client, then
// adds the logged-in session's tokens to the same watch list. The test walks a table of commands
// in one sandbox, so what earlier rows write is still there for later ones. It then shows two
// commands that do give a value out, and finally searches the request log, the files on disk and
// the cache.
const char* kValueA = "vAlue-0ne-7f3a91";
const char* kValueB = "vAlue-tw0-c4d2e8";
const char* kNewValue = "vAlue-n3w-55aa01";
const char* kClientSecret = "cl1ent-s3cret-9b8c";

// An empty text would be found at position 0 of any output and fail every check, so each entry
// needs real content.
struct Watched {
  std::string what;
  std::string text;
};

class SecretsStaySecret : public ::testing::Test {
 protected:
  // options() writes into logDir while s is being built, which works only because logDir is
  // declared before s. A constructor cannot use ASSERT, so the if keeps a failed read from being
  // dereferenced.
  SecretsStaySecret() : s(options()) {
    platform::os::MapEnvironment home({"HOME=" + s.box().home()});
    auto cache = sdk::auth::Read(home);
    EXPECT_TRUE(cache);
    if (cache) {
      watched.push_back({"the access token", cache->AccessToken});
      watched.push_back({"the refresh token", cache->RefreshToken});
    }
  }

  devserver::Options options() {
    devserver::Options o = SeedOptions(std::string(R"({"organizations":[{"id":"org-s","name":"Org","projects":[
      {"id":"proj-s","name":"Proj","apps":[{"name":"web","secrets":[{"name":"alpha","value":")") +
                                       kValueA + R"("},{"name":"beta","value":")" + kValueB + R"("}]}]}]}]})");
    o.clients = {{.id = "ci-client", .secret = kClientSecret}};
    o.requestLogFile = logDir.Write("requests.jsonl", "");
    return o;
  }

  // Fails for every watched text that text holds.
  void expectNone(const std::string& where, const std::string& text) const {
    for (const Watched& w : watched) {
      EXPECT_EQ(text.find(w.text), std::string::npos) << where << " shows " << w.what << ": " << text;
    }
  }

  TempDir logDir;
  FaultSandbox s;
  std::vector<Watched> watched = {{"alpha's value", kValueA},
                                  {"beta's value", kValueB},
                                  {"the new value", kNewValue},
                                  {"the client secret", kClientSecret}};
};

TEST_F(SecretsStaySecret, NowhereButTheCacheThePlaintextAndTheChild) {
  using A = devserver::FaultRule::Action;
  const std::string open = "/secrets/2022-12-01/organizations/*/projects/*/apps/web/open**";
  const std::vector<std::string> client = {"YRT_CLIENT_ID=ci-client",
                                           std::string("YRT_CLIENT_SECRET=") + kClientSecret};
  // A row that gives only its name and arguments expects status 0, with no fault and no extra
  // environment.
  struct Step {
    std::string name;
    std::vector<std::string> args;
    int status = 0;
    std::optional<devserver::FaultRule> fault = std::nullopt;
    std::vector<std::string> env = {};
  };
  const auto truncated = Rule("GET", open, 0, "", "application/json", A::Truncate, 60);
  const auto closed = Rule("GET", open, 0, "", "application/json", A::Close, 60);
  // Row order matters: alpha is read before the updates replace its value, and gamma must exist
  // for the second create to fail with status 1. beta is never written, so the plaintext check
  // after the loop can still expect its seeded value. Failing rows are here because an error
  // message could quote the argument or partial answer that caused it.
  const Step steps[] = {
      {"secrets", {"secrets", "-a", "web"}},
      {"secrets json", {"secrets", "-a", "web", "-f", "json"}},
      {"secrets get", {"secrets", "get", "-a", "web", "alpha"}},
      {"secrets get json", {"secrets", "get", "-a", "web", "-f", "json", "alpha"}},
      {"secrets versions", {"secrets", "versions", "-a", "web", "alpha"}},
      {"secrets create", {"secrets", "create", "-a", "web", std::string("gamma=") + kNewValue}},
      {"secrets create json", {"secrets", "create", "-a", "web", "-f", "json", std::string("delta=") + kNewValue}},
      {"secrets update", {"secrets", "update", "-a", "web", std::string("alpha=") + kNewValue}},
      {"secrets update json", {"secrets", "update", "-a", "web", "-f", "json", "alpha", kNewValue}},
      {"secrets create exists", {"secrets", "create", "-a", "web", std::string("gamma=") + kNewValue}, 1},
      {"secrets create unquoted", {"secrets", "create", "-a", "web", "epsilon", kNewValue, "more"}, 1},
      {"truncated plaintext", {"secrets", "get", "--plaintext", "-a", "web", "beta"}, 1, truncated},
      {"truncated run", {"run", "-a", "web", "-c", "/usr/bin/env"}, 1, truncated},
      {"closed run", {"run", "-a", "web", "-c", "/usr/bin/env"}, 1, closed},
      {"config", {"config", "-a", "web"}},
      {"login", {"login"}, 0, std::nullopt, client},
      {"login refused", {"login"}, 1, std::nullopt, {"YRT_CLIENT_ID=ci-client", "YRT_CLIENT_SECRET=wrong-secret-0000"}},
  };
  for (const Step& step : steps) {
    // Drops the previous row's rule, so that the closed run does not also meet the truncating one.
    s.server().faults().Clear();
    if (step.fault) s.server().faults().Add(*step.fault);
    auto r = s.Run(step.args, step.env);
    EXPECT_EQ(r.status, step.status) << step.name << ": " << r.out;
    expectNone(step.name + " (output)", r.out);
    expectNone(step.name + " (standard error)", r.err);
  }

  // The two ways out, to show that the watch would see a value.
  s.server().faults().Clear();
  // Asks for beta because the update rows have given alpha the new value.
  auto plain = s.Run({"secrets", "get", "--plaintext", "-a", "web", "beta"});
  EXPECT_EQ(plain.out, std::string(kValueB) + "\n");
  // The child is env, which prints its own environment; the secret beta shows up there as BETA.
  auto run = s.Run({"run", "-a", "web", "-c", "/usr/bin/env"});
  EXPECT_NE(run.out.find(std::string("BETA=") + kValueB), std::string::npos) << run.out;

  const std::string log = ReadAll(s.server().options().requestLogFile);
  // An empty log would pass the search below and prove nothing, so a path the commands must have
  // requested is looked for first.
  EXPECT_NE(log.find("/apps/web/open"), std::string::npos) << "the log holds the requests";
  expectNone("the request log", log);
  // Every file qel could have written, the credential cache aside (it holds the tokens by design).
  for (const std::string& root : {s.box().home(), s.box().work()}) {
    for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
      if (!f.is_regular_file() || f.path() == s.CacheFile()) continue;
      expectNone(f.path().string(), ReadAll(f.path().string()));
    }
  }
  const std::string cache = ReadAll(s.CacheFile());
  // Names the four values instead of using watched, which also holds the tokens that belong in the
  // cache.
  for (const char* value : {kValueA, kValueB, kNewValue, kClientSecret}) {
    EXPECT_EQ(cache.find(value), std::string::npos) << "the cache holds tokens only";
  }
}

}  // namespace
}  // namespace qel::testing
