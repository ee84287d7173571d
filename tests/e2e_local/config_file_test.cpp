// The built qel with a configuration file it cannot use: every command, help and version
// included, stops at start-up with "Error loading configuration: " and the cause, status 1, and
// the file is left as it was. (FIFOs, devices and oversized files: tests/e2e/local_files_test.cpp.)
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e_local/unprivileged.h"
#include "support/process.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Case {
  const char* name;
  std::function<void(QelSandbox&)> plant;  // puts the bad input in place
  std::string message;                     // after "Error loading configuration: "
  std::vector<std::string> env = {};
  bool unprivileged = false;  // run bound by file permissions
};

std::function<void(QelSandbox&)> local(std::string bytes) {
  return [bytes](QelSandbox& box) { writeBytes(box.work() + "/.qel.json", bytes); };
}

const std::string kBinary("\x00\x01\x02\x7f\xff\xfe\x80", 7);

std::vector<Case> cases() {
  return {
      {"empty", local(""), "unexpected end of JSON input"},
      {"white space only", local(" \n\t"), "unexpected end of JSON input"},
      {"truncated in a text", local(R"({"project_id":"p)"), "invalid JSON: A string is opened, but never closed."},
      {"truncated after a member", local(R"({"project_id":"p")"),
       "invalid JSON: JSON document ended early in the middle of an object or array."},
      {"bool for a text", local(R"({"organization_id":true})"),
       "cannot decode bool into the text field \"organization_id\""},
      {"object for a text", local(R"({"project_id":{}})"), "cannot decode object into the text field \"project_id\""},
      {"array for a text", local(R"({"application_name":["web"]})"),
       "cannot decode array into the text field \"application_name\""},
      {"a text for the record", local(R"("org")"), "cannot decode string into the configuration record"},
      {"a number for the record", local("42"), "cannot decode number into the configuration record"},
      {"binary", local(kBinary), "invalid JSON: The input is not valid UTF-8"},
      {"invalid UTF-8 in a text", local("{\"project_id\":\"\xff\xfe\"}"), "invalid JSON: The input is not valid UTF-8"},
      {"raw control character in a text", local(std::string("{\"project_id\":\"a\0b\"}", 20)),
       "invalid JSON: Within strings, some characters must be escaped, we found unescaped characters"},
      {"garbage before the object", local("x{}"),
       "invalid JSON: " + std::string("The JSON document has an improper structure: missing or superfluous commas, "
                                      "braces, missing keys, etc.")},
      {"content after the object", local("{} {}"), "invalid JSON: unexpected content after the top-level value"},
      {"a directory", [](QelSandbox& box) { fs::create_directory(box.work() + "/.qel.json"); },
       "read .qel.json: is a directory"},
      {"unreadable",
       [](QelSandbox& box) {
         writeBytes(box.work() + "/.qel.json", "{}");
         fs::permissions(box.work() + "/.qel.json", fs::perms::none);
       },
       "open .qel.json: permission denied",
       {},
       true},
      {"a directory with no search permission on the path",
       [](QelSandbox& box) {
         fs::create_directory(box.home() + "/locked");
         writeBytes(box.home() + "/locked/q.json", "{}");
         fs::permissions(box.home() + "/locked", fs::perms::none);
       },
       "open LOCKED/q.json: permission denied",
       {"QEL_CONFIG_PATH=LOCKED/q.json"},
       true},
      {"a symbolic link loop named by QEL_CONFIG_PATH",
       [](QelSandbox& box) {
         fs::create_symlink(box.home() + "/b.json", box.home() + "/a.json");
         fs::create_symlink(box.home() + "/a.json", box.home() + "/b.json");
       },
       "open HOME/a.json: too many levels of symbolic links",
       {"QEL_CONFIG_PATH=HOME/a.json"}},
      // A loop in the working directory has no status, so it is not the local file: the home
      // file is read instead (here a directory, so that the message names it).
      {"a symbolic link loop in the working directory",
       [](QelSandbox& box) {
         fs::create_symlink(".qel.json", box.work() + "/.qel.json");
         fs::create_directory(box.home() + "/.qel.json");
       },
       "read HOME/.qel.json: is a directory"},
  };
}

std::string fill(std::string text, const QelSandbox& box) {
  for (auto [name, value] : {std::pair<std::string, std::string>{"LOCKED", box.home() + "/locked"},
                             std::pair<std::string, std::string>{"HOME", box.home()}}) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

// Every file-system entry below dir with its bytes (directories and links by name), so a test
// sees whether anything was changed, added or removed.
std::string snapshot(const std::string& dir) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied)) {
    out += e.path().string() + "\n";
    if (!e.is_symlink() && e.is_regular_file()) out += ReadAll(e.path()) + "\n";
  }
  return out;
}

TEST(BadConfigurationFile, StopsEveryCommandWithItsCause) {
  CheckEachCase(cases(), [](const Case& c) {
    QelSandbox box;
    c.plant(box);
    std::vector<std::string> env;
    for (const auto& e : c.env) env.push_back(fill(e, box));
    const std::string before = snapshot(box.home()) + snapshot(box.work());
    for (const char* command : {"version", "--help", "apps", "login", "config"}) {
      auto r = c.unprivileged ? RunUnprivileged(box, {command}, env) : box.Run({command}, env);
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_EQ(r.out, "Error loading configuration: " + fill(c.message, box) + "\n\n") << command;
      EXPECT_EQ(r.err, "") << command;
    }
    EXPECT_EQ(snapshot(box.home()) + snapshot(box.work()), before);
  });
}

}  // namespace
}  // namespace qel::testing
