/*
 * Starts a development server inside the test process, copies its environment into a sandbox for
 * qel and writes a credential cache for the sandbox's home. The constructor's order matters: the
 * ids, environment and token are taken only once the server has started. The same token later
 * authorizes direct API calls that skip the child process.
 */
#include "support/logged_in_sandbox.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include "sdk/auth/cache.h"

namespace qel::testing {

devserver::Options SeedOptions(std::string seedJson) {
  devserver::Options o;
  o.seedJson = std::move(seedJson);
  o.workerThreads = 4;
  return o;
}

LoggedInSandbox::LoggedInSandbox(devserver::Options options) : server_(std::move(options)) {
  auto started = server_.Start();
  if (!started) {
    ADD_FAILURE() << "qel-devserver: " << started.error().Text();
    // The test is marked failed but the object still exists, with empty ids and token and no cache
    // written.
    return;
  }
  organizationId_ = server_.OrganizationId();
  projectId_ = server_.ProjectId();
  for (const auto& [name, value] : server_.Environment()) {
    if (name.starts_with("QEL_DEVSERVER_")) continue;
    box_.env().push_back(name + "=" + value);
  }
  token_ = server_.IssueAccessToken("qel-test", {.email = "dev@example.com", .name = "Dev User", .type = "TYPE_USER"});

  const auto now = std::chrono::system_clock::now();
  sdk::auth::Cache cache{.AccessToken = token_,
                         .RefreshToken = "refresh-not-used",
                         .AccessTokenExpiry = now + std::chrono::hours(1),
                         .SessionExpiry = now + std::chrono::hours(23)};
  // Write sees only the HOME that box_ also passes to qel, not the test process's own environment.
  platform::os::MapEnvironment env({"HOME=" + box_.home()});
  if (platform::Error err = sdk::auth::Write(cache, env, now)) ADD_FAILURE() << "credential cache: " << err.Text();
}

std::pair<int, std::string> LoggedInSandbox::Api(const std::string& method, const std::string& path,
                                                 const std::string& body) const {
  httplib::Client c("127.0.0.1", server_.ports().api);
  httplib::Headers h{{"Authorization", "Bearer " + token_}};
  // Any method outside the four named here goes out as PATCH; body is ignored for GET and DELETE.
  httplib::Result res = method == "GET"      ? c.Get(path, h)
                        : method == "DELETE" ? c.Delete(path, h)
                        : method == "POST"   ? c.Post(path, h, body, "application/json")
                        : method == "PUT"    ? c.Put(path, h, body, "application/json")
                                             : c.Patch(path, h, body, "application/json");
  // Only a missing response fails the test and gives -1; an HTTP error such as 404 is returned
  // like any other status.
  if (!res) {
    ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
    return {-1, ""};
  }
  return {res->status, res->body};
}

std::string LoggedInSandbox::SecretsBase() const {
  return "/secrets/2022-12-01/organizations/" + organizationId_ + "/projects/" + projectId_;
}

}  // namespace qel::testing
