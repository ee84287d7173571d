#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "devserver/faults.h"
#include "e2e_faults/faults_fixture.h"

namespace qel::testing {

// What the user must see for a fault. The service family's line is service (exactly, or as
// its beginning with prefix); the configuration commands name what could not be checked;
// login always says it could not log in, followed by the cause.
struct Expect {
  std::string service;
  bool prefix = false;
  // Text the service family's line must hold (empty: not checked).
  std::string cause = {};
  // Text login's cause must hold (empty: not checked).
  std::string loginCause = {};
  // The configuration commands' line, when it is not the organization's.
  std::string config = "organization ID provided could not be found";
};

// A fault rule for method and path (a glob); a status of 0 keeps the real answer.
devserver::FaultRule Rule(std::string method, std::string path, int status, std::string body = "",
                          std::string contentType = "application/json",
                          devserver::FaultRule::Action action = devserver::FaultRule::Action::Respond,
                          std::optional<std::size_t> keepBytes = std::nullopt);

struct FaultCase {
  std::string name;
  devserver::FaultRule rule = {};
  Expect expect = {};
};

// Test names and failure messages show the case's name.
inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A test name made of the case's words.
std::string CaseName(const std::string& words);

// Runs every command against s as it is now and checks each: status 1, exactly one line on
// standard output that says what the family says, nothing on standard error, no child started,
// and the configuration file and credential cache byte for byte as before. The lines seen are
// kept for the closing table (written to $QEL_FAULT_TABLE when set).
void CheckEveryCommand(FaultSandbox& s, const FaultCase& c, const std::vector<std::string>& extraEnv = {});

}  // namespace qel::testing
