#include "e2e_faults/faults_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace qel::testing {

namespace {

const char* kSeed = R"({"organizations":[{"id":"org-f","name":"Org","projects":[{"id":"proj-f","name":"Proj",
  "apps":[{"name":"web","secrets":[{"name":"db_url","value":"postgres://fault-db?pw=k1ndly-keep-me"}]}]}]}]})";

}  // namespace

devserver::Options FaultSeedOptions() { return SeedOptions(kSeed); }

std::vector<CommandRow> FaultCommands(const std::string& ranMarker) {
  return {
      {"apps", Family::Service, {"apps"}},
      {"apps get", Family::Service, {"apps", "get", "web"}, "Failed to get app\n"},
      {"apps create", Family::Service, {"apps", "create", "fresh"}},
      {"apps delete", Family::Service, {"apps", "delete", "web"}},
      {"apps update", Family::Service, {"apps", "update", "-d", "new words", "web"}},
      {"secrets", Family::Service, {"secrets", "-a", "web"}},
      {"secrets get", Family::Service, {"secrets", "get", "-a", "web", "db_url"}},
      {"secrets create", Family::Service, {"secrets", "create", "-a", "web", "db_url=overwritten"}},
      {"secrets update", Family::Service, {"secrets", "update", "-a", "web", "db_url=overwritten"}},
      {"secrets delete", Family::Service, {"secrets", "delete", "-a", "web", "db_url"}},
      {"secrets versions", Family::Service, {"secrets", "versions", "-a", "web", "db_url"}},
      {"run", Family::Service, {"run", "-a", "web", "-c", "/usr/bin/touch " + ranMarker}},
      {"config", Family::Config, {"config", "-a", "web"}},
      {"config init", Family::Config, {"config", "init", "-non-interactive", "-a", "web"}},
      {"login", Family::Login, {"login"}},
  };
}

FaultSandbox::FaultSandbox() : FaultSandbox(FaultSeedOptions()) {}

FaultSandbox::FaultSandbox(devserver::Options options) : LoggedInSandbox(std::move(options)), home_(box().home()) {
  if (auto client = server().GeneratedClient()) {
    clientCredentials_ = {"YRT_CLIENT_ID=" + client->id, "YRT_CLIENT_SECRET=" + client->secret};
  }
  std::ofstream(ConfigFile()) << R"({"project_id":")" << projectId() << R"(","organization_id":")" << organizationId()
                              << R"(","application_name":"web"})";
}

std::string FaultSandbox::Files() const {
  return "config: " + ReadAll(ConfigFile()) + "\ncache: " + ReadAll(CacheFile());
}

std::vector<std::string> FaultSandbox::Env(const CommandRow& row) const {
  if (row.family != Family::Login) return {};
  return clientCredentials_;
}

std::string FaultSandbox::OpenDbUrl() const { return Api("GET", SecretsBase() + "/apps/web/open/db_url").second; }

std::vector<ProcessResult> FaultSandbox::RunAll(const std::vector<CommandRow>& rows,
                                                const std::vector<std::string>& extraEnv) const {
  std::vector<std::future<ProcessResult>> running;
  for (const CommandRow& row : rows) {
    std::vector<std::string> env = Env(row);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    running.push_back(std::async(std::launch::async, [this, &row, env] { return Run(row.args, env); }));
  }
  std::vector<ProcessResult> results;
  for (auto& r : running) results.push_back(r.get());
  return results;
}

}  // namespace qel::testing
