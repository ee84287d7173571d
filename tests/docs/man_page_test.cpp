// The generated manual pages, rendered as man shows them, against the command table and the
// development server's option table.
#include <gtest/gtest.h>

#include "devserver/command_line.h"
#include "docs/shells.h"
#include "internal/command/command.h"

namespace qel::testing {
namespace {

// Runs of white space as one space, so that a filled paragraph reads as one line.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (!space) out += c;
    if (space && !out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

// The page as `man -l` renders it at 80 columns; every troff warning is reported.
std::string rendered(const std::string& page) {
  TempDir home;
  ProcessResult r =
      RunTool(home, "/usr/bin/man", {"--warnings=w", "-l", page}, {"MANWIDTH=80", "MAN_KEEP_FORMATTING="});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << page;
  return r.out;
}

TEST(ManPage, RendersWithoutWarnings) {
  TempDir home;
  for (const std::string name : {"qel.1", "qel-devserver.1"}) {
    ProcessResult r = RunTool(home, "/usr/bin/groff", {"-man", "-Tutf8", "-ww", "-z", DocsFile(name)});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
  }
}

TEST(ManPage, DescribesEveryCommandAndFlagOfTheTable) {
  std::string page = rendered(DocsFile("qel.1"));
  for (const command::CommandEntry& entry : command::CommandEntries()) {
    std::string heading = "\n   qel " + std::string(entry.name) + "\n";
    std::size_t start = page.find(heading);
    ASSERT_NE(start, std::string::npos) << entry.name;
    std::size_t end = page.find("\n   qel ", start + heading.size());
    std::string section = page.substr(start, end - start);
    EXPECT_NE(oneLine(section).find(std::string(entry.synopsis)), std::string::npos) << entry.name;
    // The manual's own note, filled but with every character as written.
    EXPECT_NE(oneLine(section).find(oneLine(std::string(entry.manual))), std::string::npos) << entry.name;
    for (command::Flag flag : entry.pattern.flags) {
      const command::FlagName& name = command::NameOf(flag);
      std::string term = name.shortName.empty() ? "" : "-" + std::string(name.shortName) + ", ";
      term += "--" + std::string(name.name) + (name.takesValue ? " string\n" : "\n");
      EXPECT_NE(section.find(term), std::string::npos) << entry.name << ": " << term;
    }
  }
}

TEST(ManPage, DevserverPageListsEveryOptionOfItsTable) {
  std::string page = rendered(DocsFile("qel-devserver.1"));
  std::string help = devserver::HelpText();
  for (const devserver::OptionInfo& option : devserver::OptionTable()) {
    std::string term = std::string(option.name);
    if (!option.shortName.empty()) term += ", " + std::string(option.shortName);
    if (!option.value.empty()) term += " " + std::string(option.value);
    EXPECT_NE(page.find("       " + term + "\n"), std::string::npos) << term;
    bool listed =
        help.find("  " + term + " ") != std::string::npos || help.find("  " + term + "\n") != std::string::npos;
    EXPECT_TRUE(listed) << term;
  }
}

}  // namespace
}  // namespace qel::testing
