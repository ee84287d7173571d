#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/server.h"
#include "support/process.h"

namespace qel::testing {

// A qel sandbox pointed at an in-process qel-devserver and logged in to it: the server's
// environment (without its generated client, which would make qel leave it for the built-in
// endpoints) and a credential cache holding a token the server issued, as a browser login
// leaves it. No test using it needs the login callback port.
//
//   LoggedInSandbox s(SeedOptions(R"({"organizations":[...]})"));
//   auto r = s.Run({"apps"});
//   ... s.server().Requests() ...
class LoggedInSandbox {
 public:
  explicit LoggedInSandbox(devserver::Options options = {});

  devserver::Server& server() { return server_; }
  QelSandbox& box() { return box_; }
  const std::string& organizationId() const { return organizationId_; }
  const std::string& projectId() const { return projectId_; }

  ProcessResult Run(std::vector<std::string> args, std::vector<std::string> extraEnv = {},
                    std::optional<std::string> stdinData = std::nullopt) const {
    return box_.Run(std::move(args), std::move(extraEnv), std::move(stdinData));
  }

  // One request straight to the server's API with a valid token, bypassing qel (for setting up
  // or reading back state): the status and the body.
  std::pair<int, std::string> Api(const std::string& method, const std::string& path,
                                  const std::string& body = "") const;
  // "/secrets/2022-12-01/organizations/ORG/projects/PROJ", the prefix of the seeded project's
  // secrets service paths.
  std::string SecretsBase() const;

 private:
  devserver::Server server_;
  QelSandbox box_;
  std::string organizationId_;
  std::string projectId_;
  std::string token_;
};

// Options for a server seeded with the given JSON (the shape `qel-devserver --help` shows).
devserver::Options SeedOptions(std::string seedJson);

}  // namespace qel::testing
