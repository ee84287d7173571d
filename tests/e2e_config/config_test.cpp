// `config` and `config init -non-interactive` as a user runs them against qel-devserver.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

// Each case gets a fresh Sandbox, writes a configuration file where it needs one, runs qel and
// compares the status, the text, the stored bytes and the lookups sent to the server. The seed
// knows one organization, one project and the applications web and api; other names used in the
// tests stand for values the lookup cannot find. Files are compared as text, so key order and the
// absence of spaces are part of what is checked.
const char* kSeed = R"({"organizations":[{"id":"org-1","name":"Acme","projects":[
  {"id":"proj-1","name":"Web","apps":[{"name":"web"},{"name":"api"}]}]}]})";
// A notice and not a failure: the cases that expect it also expect status 0.
const std::string kNoConfig = "No configuration has been found. Try running `qel config init`\n";
const std::string kWritten = "Successfully wrote configuration to system\n";

// A sandbox on the seeded server, without the server's IDs in the environment, so that only
// what a test configures counts.
struct Sandbox {
  // The reference is needed, since the erasing must change the environment that later runs receive
  // and not a copy. The "=" in each prefix limits the match to exactly these two variables.
  Sandbox() : s(SeedOptions(kSeed)) {
    auto& env = s.box().env();
    std::erase_if(env, [](const std::string& e) {
      return e.starts_with("YRT_ORGANIZATION_ID=") || e.starts_with("YRT_PROJECT_ID=");
    });
    // Requests made while the sandbox was set up are dropped, so the lists compared later hold
    // those of the test's own commands.
    s.server().ClearRequests();
  }
  // The home and the working directory use the same file name, so a test that mixes them up would
  // look at the wrong place without an error.
  std::string homeFile() { return s.box().home() + "/.qel.json"; }
  std::string localFile() { return s.box().work() + "/.qel.json"; }
  void writeHome(const std::string& json) { TempDirWrite(homeFile(), json); }
  // Static and given a full path, so that it can also write the local file or one in another
  // directory. The assertion leaves this helper alone, not the calling test.
  static void TempDirWrite(const std::string& path, const std::string& json) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(json.c_str(), f);
    std::fclose(f);
  }
  // The API requests the server saw, as "METHOD path".
  std::vector<std::string> apiRequests() {
    // Keeps the order of arrival, which the tests compare, and leaves out requests recorded for a
    // server other than "api".
    std::vector<std::string> out;
    for (const auto& r : s.server().Requests()) {
      if (r.server == "api") out.push_back(r.method + " " + r.path);
    }
    return out;
  }
  LoggedInSandbox s;
};

const std::string kOrgGet = "GET /resource-manager/2019-12-10/organizations/org-1";
const std::string kProjGet = "GET /resource-manager/2019-12-10/projects/proj-1";
// Ends in a slash because the cases append the application's name. The path also carries
// organization and project, so it fits lookups under org-1 and proj-1.
const std::string kAppGet = "GET /secrets/2022-12-01/organizations/org-1/projects/proj-1/apps/";
// Serves as input and as expected output. Its layout is the one the program writes, so a rewrite
// with the same values is equal to it too.
const std::string kConfigured = R"({"project_id":"proj-1","organization_id":"org-1"})";

TEST(Config, NothingConfiguredWarnsWithoutARequest) {
  Sandbox b;
  // An organization alone does not make a usable configuration: the notice is the same with and
  // without -o.
  for (std::vector<std::string> args : {std::vector<std::string>{"config"}, {"config", "-o", "org-1"}}) {
    auto r = b.s.Run(args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, kNoConfig) << args.back();
  }
  // Both runs share the sandbox, so this covers them together: the given organization is neither
  // looked up nor, as the next line shows, stored.
  EXPECT_EQ(b.apiRequests(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(b.homeFile()));
}

TEST(Config, ShowsTheConfigurationAfterLookingItUp) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> want;
    std::string app;
  };
  // The lookups go from organization to project to application, and the last is made when an
  // application is set. Without one, its line is still printed, with nothing after the colon.
  const Case cases[] = {
      {"organization and project", kConfigured, {kOrgGet, kProjGet}, ""},
      {"with an app",
       R"({"project_id":"proj-1","organization_id":"org-1","application_name":"web"})",
       {kOrgGet, kProjGet, kAppGet + "web"},
       "web"},
  };
  for (const auto& c : cases) {
    Sandbox b;
    b.writeHome(c.file);
    auto r = b.s.Run({"config"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "App Name: " + c.app + "\nProject ID: proj-1\nOrganization ID: org-1\n") << c.name;
    EXPECT_EQ(b.apiRequests(), c.want) << c.name;
    EXPECT_EQ(ReadAll(b.homeFile()), c.file) << c.name << ": nothing changed, nothing written";
  }
}

TEST(Config, FlagsAreCheckedThenStored) {
  const std::string withApp = R"({"project_id":"proj-1","organization_id":"org-1","application_name":"web"})";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string file;
  };
  // A value that cannot be found fails and keeps the old file. The two empty values differ: an
  // empty application is a request to clear it and removes the key, while an empty organization
  // gives the notice and changes nothing. -local without a value to store counts as no change.
  const Case cases[] = {
      {"local alone writes nothing",
       {"config", "-local"},
       0,
       "App Name: web\nProject ID: proj-1\nOrganization ID: org-1\n",
       withApp},
      {"an empty organization warns", {"config", "-o", ""}, 0, kNoConfig, withApp},
      {"an unknown app", {"config", "-a", "nope"}, 1, "app name provided could not be found\n", withApp},
      {"an unknown organization",
       {"config", "-o", "org-x"},
       1,
       "organization ID provided could not be found\n",
       withApp},
      {"an unknown project", {"config", "--project=proj-x"}, 1, "project ID provided could not be found\n", withApp},
      {"an empty app clears it",
       {"config", "-a", ""},
       0,
       "App Name: \nProject ID: proj-1\nOrganization ID: org-1\n",
       kConfigured},
      {"another app",
       {"config", "-app-name", "api"},
       0,
       "App Name: api\nProject ID: proj-1\nOrganization ID: org-1\n",
       R"({"project_id":"proj-1","organization_id":"org-1","application_name":"api"})"},
  };
  for (const auto& c : cases) {
    // A new sandbox for each case, as the last two rewrite the file and would spoil the start of
    // the next.
    Sandbox b;
    b.writeHome(withApp);
    auto r = b.s.Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(ReadAll(b.homeFile()), c.file) << c.name;
    // Holds for the -local case as well, where nothing is written in either place.
    EXPECT_FALSE(std::filesystem::exists(b.localFile())) << c.name;
  }
}

TEST(Config, AnEmptyAppIsNotLookedUp) {
  Sandbox b;
  b.writeHome(R"({"project_id":"proj-1","organization_id":"org-1","application_name":"web"})");
  auto r = b.s.Run({"config", "-a", ""});
  EXPECT_EQ(r.status, 0);
  // The stored name is replaced by the empty one before the lookups, so "web" is not asked for
  // either.
  EXPECT_EQ(b.apiRequests(), (std::vector<std::string>{kOrgGet, kProjGet}));
}

TEST(Config, ParseErrorsAreEchoed) {
  Sandbox b;
  auto r = b.s.Run({"config", "-x"});
  EXPECT_EQ(r.status, 1);
  // The parse error shows up twice: on standard error, and again on standard output after the
  // usage text.
  EXPECT_TRUE(r.err.starts_with("flag provided but not defined: -x\n")) << r.err;
  EXPECT_TRUE(r.out.starts_with("Usage: qel config [options]")) << r.out;
  EXPECT_TRUE(r.out.ends_with("current directory\nflag provided but not defined: -x\n")) << r.out;
}

TEST(ConfigInit, NonInteractiveStoresTheMergedValues) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string file;
    std::vector<std::string> requests;
  };
  // Flags, the QEL_ variables and the YRT_ variables all feed the stored values, and what remains
  // empty is neither looked up nor written. In the last case the organization comes from
  // YRT_ORGANIZATION_ID, but the explicit empty -p keeps the project out although YRT_PROJECT_ID
  // is set.
  const Case cases[] = {
      {"flags",
       {"config", "init", "-non-interactive", "-o", "org-1", "-p", "proj-1"},
       {},
       kConfigured,
       {kOrgGet, kProjGet}},
      {"the environment's values are stored",
       {"config", "init", "-non-interactive"},
       {"QEL_ORGANIZATION_ID=org-1", "QEL_PROJECT_ID=proj-1", "QEL_APPLICATION_NAME=api"},
       R"({"project_id":"proj-1","organization_id":"org-1","application_name":"api"})",
       {kOrgGet, kProjGet, kAppGet + "api"}},
      {"only what is set is looked up",
       {"config", "init", "-non-interactive", "-p", "proj-1"},
       {},
       R"({"project_id":"proj-1"})",
       {kProjGet}},
      {"the profile fills what is empty",
       {"config", "init", "-non-interactive", "-p", ""},
       {"YRT_ORGANIZATION_ID=org-1", "YRT_PROJECT_ID=proj-1"},
       R"({"organization_id":"org-1"})",
       {kOrgGet}},
  };
  for (const auto& c : cases) {
    Sandbox b;
    // The extra variables apply to this run; the YRT_ ones are given back here after the Sandbox
    // has removed them.
    auto r = b.s.Run(c.args, c.env);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(r.out, kWritten) << c.name;
    EXPECT_EQ(ReadAll(b.homeFile()), c.file) << c.name;
    EXPECT_EQ(b.apiRequests(), c.requests) << c.name;
  }
}

TEST(ConfigInit, NonInteractiveLocalWithNothingWritesAnEmptyObject) {
  Sandbox b;
  auto r = b.s.Run({"config", "init", "-non-interactive", "-local"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kWritten);
  // With no value set the file is still written, as an empty object, and there is nothing to look
  // up.
  EXPECT_EQ(ReadAll(b.localFile()), "{}");
  EXPECT_FALSE(std::filesystem::exists(b.homeFile()));
  EXPECT_EQ(b.apiRequests(), std::vector<std::string>{});
}

TEST(ConfigInit, NonInteractiveUnknownValuesLeaveTheFile) {
  Sandbox b;
  b.writeHome(kConfigured);
  // The organization and project come from the stored file, so this run does have an application
  // to look up, and its failure must keep the file as it was.
  auto r = b.s.Run({"config", "init", "-non-interactive", "-a", "nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "app name provided could not be found\n");
  EXPECT_EQ(ReadAll(b.homeFile()), kConfigured);
  // Parse errors are not echoed by config init.
  r = b.s.Run({"config", "init", "-x"});
  EXPECT_EQ(r.status, 1);
  // The output stops at the end of the usage text, whereas `config` would add the error line after
  // it.
  EXPECT_TRUE(r.out.ends_with("current directory\n")) << r.out;
}

TEST(Config, WritesGoWhereTheLocalSwitchAndQelConfigPathSay) {
  Sandbox b;
  // A working-directory file is read at start-up, but a write without -local still goes home.
  Sandbox::TempDirWrite(b.localFile(), kConfigured);
  auto r = b.s.Run({"config", "-a", "web"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The home file did not exist before. It receives the organization and project read from the
  // local file together with the new application, not the application alone.
  EXPECT_EQ(ReadAll(b.homeFile()), R"({"project_id":"proj-1","organization_id":"org-1","application_name":"web"})");
  EXPECT_EQ(ReadAll(b.localFile()), kConfigured);

  // Now both files exist. With -local the change goes to the working directory.
  r = b.s.Run({"config", "-a", "api", "-local"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadAll(b.localFile()), R"({"project_id":"proj-1","organization_id":"org-1","application_name":"api"})");

  const std::string named = b.s.box().home() + "/named.json";
  // The named file is read as well: it does not exist yet, so only the flags count.
  r = b.s.Run({"config", "init", "-non-interactive", "-o", "org-1", "-p", "proj-1"}, {"QEL_CONFIG_PATH=" + named});
  EXPECT_EQ(r.status, 0) << r.out;
  // The home and local files both name an application by now, yet none is stored here: the file
  // named by the variable takes their place for reading and for writing.
  EXPECT_EQ(ReadAll(named), kConfigured);
}

// A directory in which nothing can be created, even by root (immutable); false when the file
// system cannot do that.
bool makeUnwritable(const std::string& dir, bool on) {
  // Mode 0555 is enough to stop an ordinary user from adding entries. Root is not held back by it,
  // hence the immutable flag further down.
  chmod(dir.c_str(), on ? 0555 : 0755);
  if (geteuid() != 0) return true;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // The current flags are read first and a single bit is changed, so the directory's other
  // attributes survive. If reading failed, the test of ok on the next line keeps the made-up value
  // from being written.
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST(Config, AFailedWriteLeavesTheOldFile) {
  Sandbox b;
  const std::string dir = b.s.box().home() + "/locked";
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/.qel.json";
  // Must come before the directory is locked, since afterwards the file could not be created.
  Sandbox::TempDirWrite(path, kConfigured);
  // The test depends on the lock taking effect; without it the write would succeed and the checks
  // would fail for the wrong reason.
  if (!makeUnwritable(dir, true)) GTEST_SKIP() << "cannot make a directory unwritable here";
  auto r = b.s.Run({"config", "-a", "web"}, {"QEL_CONFIG_PATH=" + path});
  // An immutable directory cannot be emptied or removed, so the lock comes off before the sandbox
  // goes away.
  makeUnwritable(dir, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("failed to write config data to system error: ")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\n")) << r.out;
  // The locked directory forbids new entries but not overwriting a file already in it. That the
  // command fails and the old text survives shows that saving needs to create an entry there and
  // does not write over the file directly.
  EXPECT_EQ(ReadAll(path), kConfigured);
}

}  // namespace
}  // namespace qel::testing
