#pragma once

// Every command that talks to a service, run by the built qel against a server that fails in
// one way, and what must hold afterwards whatever the failure: the exit status, one message
// line, nothing on standard error, and the configuration file and credential cache untouched.

#include <functional>
#include <string>
#include <vector>

#include "support/logged_in_sandbox.h"

namespace qel::testing {

// The family a command's failure message belongs to.
enum class Family {
  Service,  // the app and secret commands and run: "Error: " and the error's text
  Config,   // config and config init -non-interactive: the lookup that failed, without "Error: "
  Login,    // login with client credentials: "Unable to login to the Tamber Secrets web servers: "
};

struct CommandRow {
  std::string name;
  Family family;
  std::vector<std::string> args;
  // What the command prints before its failure's line ("apps get" names what failed first).
  std::string before = {};
};

// The fourteen rows. run's child would leave the file ranMarker; login's client credentials
// come from the server (Env adds them).
std::vector<CommandRow> FaultCommands(const std::string& ranMarker);

// A logged-in sandbox over a small seeded project (org-f/proj-f, app "web" holding "db_url"),
// with a configuration file naming the same project, so that both files can be compared.
class FaultSandbox : public LoggedInSandbox {
 public:
  FaultSandbox();
  explicit FaultSandbox(devserver::Options options);

  std::string ConfigFile() const { return home_ + "/.qel.json"; }
  std::string CacheFile() const { return home_ + "/.config/yrt/credentials.json"; }
  // Both files as they are now.
  std::string Files() const;
  // The environment a row needs on top of the sandbox's (login's client credentials).
  std::vector<std::string> Env(const CommandRow& row) const;
  // The service's answer to opening db_url now (its value and version).
  std::string OpenDbUrl() const;
  // Runs every row at once and returns the results in row order.
  std::vector<ProcessResult> RunAll(const std::vector<CommandRow>& rows,
                                    const std::vector<std::string>& extraEnv = {}) const;

 private:
  std::string home_;
  std::vector<std::string> clientCredentials_;
};

// The seeded value of db_url.
inline constexpr const char* kDbUrl = "postgres://fault-db?pw=k1ndly-keep-me";

devserver::Options FaultSeedOptions();

}  // namespace qel::testing
