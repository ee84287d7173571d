// The built qel, logged in to a qel-devserver, writing its configuration file where it cannot:
// `config` with new values names the cause, exits 1 and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e_local/unprivileged.h"
#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

// Points QEL_CONFIG_PATH at places where no file can be created and checks what `config` reports.
// Each table row plants an obstacle in the home directory of a new logged-in sandbox, and HOME in
// its path and cause is filled in once that directory is known. The listing taken before the
// command must equal the one taken after it.
const char* kSeed = R"({"organizations":[{"id":"org-1","name":"Acme","projects":[{"id":"proj-1","name":"Web"}]}]})";

struct Case {
  const char* name;
  std::string path;  // QEL_CONFIG_PATH; HOME stands for the home directory
  std::function<void(const std::string& home)> plant;
  std::string cause;
  bool unprivileged = false;
};

std::string fill(std::string text, const std::string& home) {
  // Each search starts again from the front, so home must not itself contain HOME or the loop
  // would not end. With home "/tmp/h", "HOME/plain/q.json" becomes "/tmp/h/plain/q.json".
  for (std::size_t at; (at = text.find("HOME")) != std::string::npos;) text.replace(at, 4, home);
  return text;
}

std::string listing(const std::string& dir) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out += e.path().string() + "\n";
  return out;
}

TEST(ConfigWrite, WhereTheFileCannotBeWrittenTheCauseIsNamed) {
  const bool canDrop = CanRunUnprivileged();
  int skipped = 0;
  const Case cases[] = {
      {"a missing directory", "HOME/absent/q.json", [](const std::string&) {},
       "open HOME/absent/q.json: no such file or directory"},
      {"a regular file on the path", "HOME/plain/q.json",
       [](const std::string& home) { std::ofstream(home + "/plain") << "x"; },
       "open HOME/plain/q.json: not a directory"},
      {"a link into a missing directory", "HOME/link.json",
       [](const std::string& home) { fs::create_symlink(home + "/absent/q.json", home + "/link.json"); },
       "open HOME/link.json: no such file or directory"},
      {"a directory without write permission", "HOME/locked/q.json",
       [](const std::string& home) {
         fs::create_directory(home + "/locked");
         // Only write permission is withheld: listing() walks this directory too, and would throw
         // if it could not be opened.
         fs::permissions(home + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "open HOME/locked/q.json: permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !canDrop) {
      // Counts the row and goes on, because GTEST_SKIP returns from the test and would drop the
      // rows after it.
      ++skipped;
      continue;
    }
    LoggedInSandbox s(SeedOptions(kSeed));
    const std::string home = s.box().home();
    c.plant(home);
    // Taken after planting, so the obstacle itself does not count as a change.
    const std::string before = listing(home);
    const std::vector<std::string> args = {"config", "-o", "org-1", "-p", "proj-1"};
    const std::vector<std::string> env = {"QEL_CONFIG_PATH=" + fill(c.path, home)};
    auto r = c.unprivileged ? RunUnprivileged(s.box(), args, env) : s.Run(args, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "failed to write config data to system error: " + fill(c.cause, home) + "\n\n");
    EXPECT_EQ(listing(home), before);
  }
  if (skipped > 0)
    GTEST_SKIP() << skipped << " case(s) need " << kSetpriv
                 << " to drop the file-permission override: an unwritable directory cannot be made";
}

}  // namespace
}  // namespace qel::testing
