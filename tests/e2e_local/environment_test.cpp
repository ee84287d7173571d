// The built qel, logged in to a qel-devserver, with platform settings from the environment that
// it cannot use: start-up takes that for no login (status 1) and `login` names the cause. Values
// that are accepted are run through to what the command then does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

const std::string kNotLoggedIn =
    "You are not currently logged in. Please try using the qel login command to get started\n";
const std::string kLoginFailed = "Unable to login to the Tamber Secrets web servers: ";
const std::string kOption = "failed to apply configuration option: ";
const std::string kInvalid = "the configuration is not valid: ";

const char* kSeed = R"({"organizations":[{"id":"org-1","name":"Acme","projects":[
  {"id":"proj-1","name":"Web","apps":[{"name":"web"}]}]}]})";

// NAME=value in the sandbox's environment for the scope, in place of the server's own setting
// of NAME.
class ScopedSetting {
 public:
  ScopedSetting(QelSandbox& box, const std::string& assignment) : box_(box), saved_(box.env()) {
    const std::string name = assignment.substr(0, assignment.find('=') + 1);
    std::erase_if(box.env(), [&](const std::string& e) { return e.starts_with(name); });
    box.env().push_back(assignment);
  }
  ~ScopedSetting() { box_.env() = saved_; }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  QelSandbox& box_;
  std::vector<std::string> saved_;
};

std::string fill(std::string text, LoggedInSandbox& s) {
  const std::string port = std::to_string(s.server().ports().api);
  if (auto at = text.find("PORT"); at != std::string::npos) text.replace(at, 4, port);
  return text;
}

struct Rejected {
  std::string setting;  // NAME=value
  std::string cause;    // what `login` reports after kLoginFailed
};

std::vector<Rejected> rejected() {
  std::vector<Rejected> out;
  for (const char* variable : {"YRT_API_TLS", "YRT_AUTH_TLS", "YRT_SCADA_TLS"}) {
    for (const char* value : {"", "Disabled", "INSECURE", "true", " disabled"}) {
      out.push_back(
          {std::string(variable) + "=" + value, kOption + "failed to configure TLS based on environment variable " +
                                                    variable + ": invalid TLS setting value: \"" + value + "\""});
    }
  }
  const std::vector<Rejected> more = {
      {"YRT_AUTH_URL=https://[::1", kOption +
                                        "failed to parse environment variable YRT_AUTH_URL: failed to parse auth URL: "
                                        "parse \"https://[::1\": missing ']' in host"},
      {"YRT_AUTH_URL=https://host:port", kOption +
                                             "failed to parse environment variable YRT_AUTH_URL: failed to parse auth "
                                             "URL: parse \"https://host:port\": invalid port \":port\" after host"},
      {"YRT_AUTH_URL=auth.example", kInvalid + "the auth URL has to be non-empty"},
      {"YRT_AUTH_URL=", kInvalid + "the auth URL has to be non-empty"},
      {"YRT_AUTH_URL=http://127.0.0.1:1", kInvalid + "the auth URL has to use https at its scheme"},
      {"YRT_PORTAL_URL=https://%zz", kOption + "failed to parse environment variable YRT_PORTAL_URL: failed to parse "
                                               "portal URL: parse \"https://%zz\": invalid URL escape \"%zz\""},
      {"YRT_PORTAL_URL=portal", kInvalid + "the portal URL has to be non-empty"},
      {"YRT_API_ADDRESS=", kInvalid + "the API address has to be non-empty"},
      {"YRT_SCADA_ADDRESS=", kInvalid + "the SCADA address has to be non-empty"},
  };
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

TEST(BadEnvironment, RejectedPlatformSettingsAreNoLoginAndLoginNamesTheCause) {
  LoggedInSandbox s;
  const std::string cache = s.box().home() + "/.config/yrt/credentials.json";
  const std::string loggedIn = ReadAll(cache);
  for (const Rejected& c : rejected()) {
    SCOPED_TRACE(c.setting);
    QelSandbox& box = s.box();
    ScopedSetting setting(box, c.setting);
    for (const char* command : {"apps", "secrets"}) {
      auto r = box.Run({command});
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_EQ(r.out, kNotLoggedIn) << command;
    }
    // The cached login is still valid, so `login` gets as far as the setting and no browser is
    // started.
    auto login = box.Run({"login"});
    EXPECT_EQ(login.status, 1);
    EXPECT_EQ(login.out, kLoginFailed + c.cause + "\n");
    EXPECT_EQ(login.err, "");
    EXPECT_EQ(ReadAll(cache), loggedIn);
    // A logout needs no platform setting: it reaches the held tokens whatever they say.
    auto logout = box.Run({"logout"});
    EXPECT_EQ(logout.status, 0);
    EXPECT_EQ(logout.out, "Successfully logged out\n");
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << loggedIn;
  }
}

struct Accepted {
  std::string setting;
  int status;
  std::string out;  // "": the same as without the setting; "…" stands for any text
};

// Whether text is pattern, where one "…" in it stands for any text (a library's version, a
// measured time).
bool matches(const std::string& text, const std::string& pattern) {
  const std::string any = "…";
  auto at = pattern.find(any);
  if (at == std::string::npos) return text == pattern;
  const std::string head = pattern.substr(0, at), tail = pattern.substr(at + any.size());
  return text.size() >= head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail);
}

TEST(BadEnvironment, AcceptedSettingsRunThrough) {
  LoggedInSandbox s(SeedOptions(kSeed));
  const ProcessResult plain = s.Run({"apps"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::vector<Accepted> cases = {
      {"YRT_API_TLS=disabled", 0, ""},
      {"YRT_AUTH_TLS=disabled", 0, ""},
      {"YRT_AUTH_TLS=insecure", 0, ""},
      {"YRT_SCADA_TLS=disabled", 0, ""},
      {"YRT_SCADA_TLS=insecure", 0, ""},
      {"YRT_SCADA_ADDRESS=no-port", 0, ""},
      // TLS towards a plain HTTP server.
      {"YRT_API_TLS=insecure", 1,
       "Error: Get \"https://127.0.0.1:PORT/secrets/2022-12-01/organizations/org-1/projects/proj-1/apps\": "
       "…wrong version number\n"},
      // Without a port the scheme's own is used (here 80, where nothing listens).
      {"YRT_API_ADDRESS=127.0.0.1", 1,
       "Error: Get \"http://127.0.0.1/secrets/2022-12-01/organizations/org-1/projects/proj-1/apps\": Failed to "
       "connect to 127.0.0.1 port 80 after …: Couldn't connect to server\n"},
      // A URL where host and port belong: the whole text is taken for the host.
      {"YRT_API_ADDRESS=http://127.0.0.1:PORT", 1,
       "Error: Get \"http://http:%2F%2F127.0.0.1:PORT/secrets/2022-12-01/organizations/org-1/projects/proj-1/apps\": "
       "URL using bad/illegal format or missing URL\n"},
      {"YRT_API_ADDRESS=127.0.0.1:port", 1,
       "Error: Get \"http://127.0.0.1:port/secrets/2022-12-01/organizations/org-1/projects/proj-1/apps\": URL using "
       "bad/illegal format or missing URL\n"},
      {"YRT_API_ADDRESS=127.0.0.1:PORT/extra", 1,
       "Error: Get \"http://127.0.0.1:PORT%2Fextra/secrets/2022-12-01/organizations/org-1/projects/proj-1/apps\": "
       "URL using bad/illegal format or missing URL\n"},
      {"QEL_OUTPUT_FORMAT=", 0, ""},
      {"QEL_OUTPUT_FORMAT=Table", 0, ""},
      {"QEL_OUTPUT_FORMAT=yaml", 0, "The output format yaml is not supported\n" + plain.out},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.setting);
    QelSandbox& box = s.box();
    ScopedSetting setting(box, fill(c.setting, s));
    auto r = box.Run({"apps"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(matches(r.out, c.out.empty() ? plain.out : fill(c.out, s))) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// Without a cached login, `login` would start the browser login; a configuration that is not
// valid stops it first, so no browser is sent to a plain-HTTP or host-less identity provider.
TEST(BadEnvironment, AnInvalidConfigurationStartsNoBrowserLogin) {
  LoggedInSandbox s;
  std::filesystem::remove(s.box().home() + "/.config/yrt/credentials.json");
  const std::vector<Rejected> cases = {
      {"YRT_AUTH_URL=http://127.0.0.1:1", kInvalid + "the auth URL has to use https at its scheme"},
      {"YRT_AUTH_URL=auth.example", kInvalid + "the auth URL has to be non-empty"},
      {"YRT_PORTAL_URL=portal", kInvalid + "the portal URL has to be non-empty"},
      {"YRT_API_ADDRESS=", kInvalid + "the API address has to be non-empty"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.setting);
    ScopedSetting setting(s.box(), c.setting);
    auto login = s.Run({"login"});
    EXPECT_EQ(login.status, 1);
    EXPECT_EQ(login.out, kLoginFailed + c.cause + "\n");
    EXPECT_FALSE(std::filesystem::exists(s.box().home() + "/.config/yrt/credentials.json"));
  }
}

}  // namespace
}  // namespace qel::testing
