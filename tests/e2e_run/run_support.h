#pragma once

#include <sys/stat.h>

#include <string>

#include "support/logged_in_sandbox.h"

namespace qel::testing {

// An organization with one project holding the app "web" with a few secrets and the app
// "empty" without any. The service lists an app's secrets sorted by name, so of API_KEY and
// api_key the lower-case one comes later.
inline const char* kRunSeed = R"({"organizations":[{"id":"org-run","name":"acme","projects":[{"id":"proj-run",
  "name":"site","apps":[{"name":"web","secrets":[{"name":"db_password","value":"s3"},
  {"name":"url","value":"postgres://u:p@h/db?sslmode=require&x=1"},{"name":"home","value":"/secret/home"},
  {"name":"API_KEY","value":"upper"},{"name":"api_key","value":"lower"}]},{"name":"empty","secrets":[]}]}]}]})";

// Writes an executable script below dir and returns its path.
inline std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace qel::testing
