// The generated shell completions, run in the shells themselves, against the command table.
#include <gtest/gtest.h>

#include <map>

#include "docs/shells.h"
#include "internal/command/command.h"

namespace qel::testing {

namespace {

// The words of a command's flags as its parser declares them, and --help.
std::set<std::string> DeclaredFlagWords(const std::string& command) {
  std::set<std::string> words{"--help"};
  for (command::Flag flag : command::EntryFor(command).pattern.flags) {
    const command::FlagName& name = command::NameOf(flag);
    words.insert("--" + std::string(name.name));
    if (!name.shortName.empty()) words.insert("-" + std::string(name.shortName));
  }
  return words;
}

// The words a shell's driver printed, one line of output per completed line; a driver that failed,
// complained or printed another number of lines fails the test (the result then holds one set a
// line all the same, so that callers can index it).
std::vector<std::set<std::string>> offeredPerLine(const ProcessResult& r, std::size_t lines) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::set<std::string>> out;
  std::string line;
  for (char c : r.out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    out.push_back(WordSet(line));
    line.clear();
  }
  EXPECT_EQ(out.size(), lines) << r.out;
  out.resize(lines);
  return out;
}

// Completes each line as bash's programmable completion would: the line split into words, the
// equals sign a word of its own, the cursor at the end of the line. One result line per line.
constexpr const char* kBashDriver = R"(source "$1"
registered=$(complete -p qel) || exit 1
fn=${registered#*-F }
fn=${fn%% *}
while IFS= read -r line; do
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$fn"
  echo "${COMPREPLY[*]}"
done
)";

std::vector<std::set<std::string>> bashComplete(const std::vector<std::string>& lines) {
  TempDir home;
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  ProcessOptions options;
  options.args = {"-c", kBashDriver, "driver", DocsFile("qel.bash")};
  options.env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin"};
  options.stdinData = input;
  return offeredPerLine(RunProcess("/bin/bash", options), lines.size());
}

// What fish offers for the line (the candidates, without their descriptions).
std::vector<std::set<std::string>> fishComplete(const std::vector<std::string>& lines) {
  TempDir home;
  std::string script = "source " + DocsFile("qel.fish");
  for (const std::string& line : lines) {
    script += "; set -l c (complete -C '" + line + "' | string replace -r '\\t.*' ''); echo \"$c\"";
  }
  return offeredPerLine(RunTool(home, "/usr/bin/fish", {"--no-config", "-c", script}), lines.size());
}

struct Case {
  std::string line;
  std::set<std::string> offered;
};

TEST(BashCompletion, OffersWhatTheLineTakesAndNothingElse) {
  const std::vector<Case> cases{
      {"qel sec", {"secrets"}},
      {"qel secrets ", {"create", "delete", "get", "update", "versions"}},
      {"qel secrets get -", DeclaredFlagWords("secrets get")},
      {"qel secrets get --p", {"--plaintext", "--project"}},
      // run has no format flag: nothing, and no file names either.
      {"qel run -f ", {}},
      {"qel run --format=", {}},
      {"qel secrets get -f ", {"json", "table"}},
      {"qel secrets get --format=", {"json", "table"}},
      {"qel secrets get --format=t", {"table"}},
      {"qel secrets get -format ", {"json", "table"}},
      // A value with no fixed set of choices, and positional arguments: nothing.
      {"qel secrets get -o ", {}},
      {"qel secrets get name", {}},
      {"qel run ", {}},
      // Parsing stops at the first positional argument and at "--".
      {"qel apps get my-app -", {}},
      {"qel apps get -- -", {}},
      {"qel apps get -o org -", DeclaredFlagWords("apps get")},
      {"qel apps get -o=org -", DeclaredFlagWords("apps get")},
      {"qel secrets get --plaintext -", DeclaredFlagWords("secrets get")},
      {"qel -", {"--help", "--version", "-h", "-v"}},
      {"qel nosuch -", {}},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  auto offered = bashComplete(lines);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(offered[i], cases[i].offered) << cases[i].line;
}

// Every command word, subcommand and flag of the table, through the generated script.
TEST(BashCompletion, FollowsTheCommandTable) {
  std::vector<std::string> lines{"qel "};
  std::vector<std::set<std::string>> expected(1);
  std::map<std::string, std::set<std::string>> subcommands;
  for (const command::CommandEntry& entry : command::CommandEntries()) {
    std::string name(entry.name);
    std::size_t space = name.find(' ');
    if (space == std::string::npos) {
      expected[0].insert(name);
    } else {
      subcommands[name.substr(0, space)].insert(name.substr(space + 1));
    }
    lines.push_back("qel " + name + " -");
    expected.push_back(DeclaredFlagWords(name));
  }
  for (const auto& [word, subs] : subcommands) {
    lines.push_back("qel " + word + " ");
    expected.push_back(subs);
  }
  auto offered = bashComplete(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(offered[i], expected[i]) << lines[i];
}

TEST(FishCompletion, FollowsTheCommandTable) {
  std::vector<std::string> lines{"qel sec",
                                 "qel secrets ",
                                 "qel run -f ",
                                 "qel secrets get --format ",
                                 "qel apps get my-app -",
                                 "qel apps get -- -",
                                 "qel apps get -o org -f "};
  std::vector<std::set<std::string>> expected{
      {"secrets"}, {"create", "delete", "get", "update", "versions"}, {}, {"json", "table"}, {}, {}, {"json", "table"}};
  for (const command::CommandEntry& entry : command::CommandEntries()) {
    lines.push_back("qel " + std::string(entry.name) + " -");
    std::set<std::string> words = DeclaredFlagWords(std::string(entry.name));
    words.insert("-h");
    expected.push_back(words);
  }
  auto offered = fishComplete(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(offered[i], expected[i]) << lines[i];
}

TEST(ZshCompletion, HasAnArmWithEveryFlagForEveryCommand) {
  std::string script = ReadAll(DocsFile("_qel"));
  ASSERT_TRUE(script.starts_with("#compdef qel\n"));
  for (const command::CommandEntry& entry : command::CommandEntries()) {
    std::string arm = "\n    '" + std::string(entry.name) + "')\n";
    std::size_t start = script.find(arm);
    ASSERT_NE(start, std::string::npos) << entry.name;
    std::string body = script.substr(start, script.find(";;", start) - start);
    for (command::Flag flag : entry.pattern.flags) {
      const command::FlagName& name = command::NameOf(flag);
      std::string form = "--" + std::string(name.name) + (name.takesValue ? "=" : "");
      if (name.shortName.empty()) form = "'--" + std::string(name.name) + "[";
      EXPECT_NE(body.find(form), std::string::npos) << entry.name << ": " << name.name;
      if (!name.shortName.empty()) {
        EXPECT_NE(body.find("{-" + std::string(name.shortName)), std::string::npos) << entry.name;
      }
    }
  }
}

TEST(Completions, EveryShellAcceptsItsScript) {
  TempDir home;
  const std::vector<std::pair<std::string, std::vector<std::string>>> checks{
      {"/bin/bash", {"-n", DocsFile("qel.bash")}},
      {"/usr/bin/zsh", {"-n", DocsFile("_qel")}},
      {"/usr/bin/fish", {"--no-config", "-n", DocsFile("qel.fish")}},
  };
  for (const auto& [shell, args] : checks) {
    ProcessResult r = RunTool(home, shell, args);
    EXPECT_EQ(r.status, 0) << shell << ": " << r.err;
    EXPECT_EQ(r.err, "") << shell;
  }
}

}  // namespace
}  // namespace qel::testing
