/*
 * Runs the browser launcher against shell scripts placed in a temporary directory that serves as
 * the whole search path. Each script leaves a file behind, and the tests poll for that file
 * because the launcher returns without waiting for the program. Covered are the order in which
 * programs are tried, the untouched delivery of the URL, the error texts when nothing starts, and
 * the return before the browser ends.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/browser.h"
#include "support/files.h"
#include "support/process.h"

namespace platform::os {
namespace {

using qel::testing::ReadAll;
using qel::testing::TempDir;
using qel::testing::WaitFor;
using qel::testing::WriteText;

// A stand-in browser that writes its name and arguments to a file named after it.
void installBrowser(const TempDir& dir, const std::string& name) {
  // PATH holds just the test directory, so the script relies on shell builtins such as printf.
  // OUT_DIR must reach it through the environment given to the launcher.
  WriteText(dir / name, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$*\" > \"$OUT_DIR/" + name + ".out\"\n", 0755);
}

std::string waitForOutput(const TempDir& dir, const std::string& name) {
  const std::string out = dir / (name + ".out");
  // The shell creates the output file before printf fills it, so an empty file still counts as not
  // finished.
  bool done = WaitFor([&] { return !ReadAll(out).empty(); });
  return done ? ReadAll(out) : "<browser never ran>";
}

TEST(SystemBrowser, ChoosesTheProgramToRun) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    std::optional<std::string> browserVar;  // relative names are made absolute below
    std::string wantRun;
  };
  const Case cases[] = {
      {"BROWSER wins over the desktop tools", {"mine", "xdg-open"}, "mine", "mine"},
      {"xdg-open first", {"xdg-open", "x-www-browser", "www-browser"}, std::nullopt, "xdg-open"},
      {"then x-www-browser", {"x-www-browser", "www-browser"}, std::nullopt, "x-www-browser"},
      {"then www-browser", {"www-browser"}, std::nullopt, "www-browser"},
      {"an empty BROWSER counts as unset", {"xdg-open"}, "", "xdg-open"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& name : c.installed) installBrowser(dir, name);
    MapEnvironment env({"PATH=" + dir.path(), "OUT_DIR=" + dir.path()});
    // An empty value is passed on as it is, since joining it to the directory would give a
    // non-empty path. A missing value leaves BROWSER undefined, which keeps the two cases apart.
    if (c.browserVar) env.Set("BROWSER", c.browserVar->empty() ? "" : dir / *c.browserVar);
    SystemBrowser browser(env);
    // The space, quotes, ampersand and command substitution would be split or executed if the URL
    // ever went through a shell.
    const std::string url = "https://idp.test/oauth2/auth?a=1&b=$(touch x) 'q'";
    // An Error converts to true when it holds a failure, so ASSERT_FALSE here means that Open
    // succeeded.
    ASSERT_FALSE(browser.Open(url)) << c.name;
    EXPECT_EQ(waitForOutput(dir, c.wantRun), dir / c.wantRun + "|" + url)
        << c.name << ": the URL must arrive as one untouched argument";
  }
}

TEST(SystemBrowser, FindsBrowserVariableOnPath) {
  TempDir dir;
  installBrowser(dir, "mine");
  // The first PATH entry does not exist, so the search has to carry on to the second one.
  MapEnvironment env({"PATH=/nonexistent:" + dir.path(), "OUT_DIR=" + dir.path(), "BROWSER=mine"});
  ASSERT_FALSE(SystemBrowser(env).Open("http://x/"));
  EXPECT_EQ(waitForOutput(dir, "mine"), dir / "mine|http://x/");
}

TEST(SystemBrowser, FailsWhenNothingCanBeStarted) {
  TempDir dir;
  // Without an execute bit the file must be passed over, which is why the first case below still
  // reports xdg-open as not found.
  WriteText(dir / "xdg-open", "not executable", 0644);
  struct Case {
    const char* name;
    std::optional<std::string> browserVar;
    std::string want;
  };
  // With BROWSER unset the error joins one reason for each desktop tool, in the order tried. With
  // BROWSER set the error names that program alone.
  const Case cases[] = {
      {"no desktop tool", std::nullopt,
       "no browser could be started: exec: \"xdg-open\": executable file not found in $PATH; "
       "exec: \"x-www-browser\": executable file not found in $PATH; "
       "exec: \"www-browser\": executable file not found in $PATH"},
      {"BROWSER names a missing program", "nosuchbrowser",
       "exec: \"nosuchbrowser\": executable file not found in $PATH"},
  };
  for (const auto& c : cases) {
    MapEnvironment env({"PATH=" + dir.path()});
    if (c.browserVar) env.Set("BROWSER", *c.browserVar);
    Error err = SystemBrowser(env).Open("http://x/");
    EXPECT_EQ(err.Text(), c.want) << c.name;
  }
}

TEST(SystemBrowser, DoesNotWaitForTheBrowser) {
  TempDir dir;
  const std::string fifo = dir / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The stand-in blocks until the test writes to the FIFO, which happens only after Open
  // returned: an opener that waited would never return.
  WriteText(dir / "slow", "#!/bin/sh\nread line < \"$OUT_DIR/go\"\necho \"$line\" > \"$OUT_DIR/slow.out\"\n", 0755);
  MapEnvironment env({"PATH=" + dir.path(), "OUT_DIR=" + dir.path(), "BROWSER=slow"});
  ASSERT_FALSE(SystemBrowser(env).Open("http://x/"));
  int fd = -1;
  ASSERT_TRUE(WaitFor([&] {
    // A non-blocking open for writing fails on a FIFO until some process has it open for reading.
    // Retrying therefore waits until the script has reached its read, and a script that never
    // starts makes the wait fail instead of hanging the test.
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    return fd >= 0;
  }));
  ASSERT_EQ(::write(fd, "released\n", 9), 9);
  ::close(fd);
  EXPECT_EQ(waitForOutput(dir, "slow"), "released\n");
}

}  // namespace
}  // namespace platform::os
