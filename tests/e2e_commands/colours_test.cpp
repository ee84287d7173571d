// Tables in colour on a terminal, and without any control sequence elsewhere.
#include <gtest/gtest.h>

#include "e2e_commands/commands_fixture.h"
#include "support/pty_session.h"

namespace qel::testing {
namespace {

// Starts qel on a pseudo-terminal in the sandbox's work directory; Run serves as the counterpart
// without a terminal. The extra variables come after the sandbox's own.
ProcessResult onTerminal(CommandsSandbox& s, std::vector<std::string> args, const std::vector<std::string>& extra) {
  std::vector<std::string> env = s.box().env();
  env.insert(env.end(), extra.begin(), extra.end());
  return RunOnTerminal(QEL_BINARY, args, env, s.box().work());
}

TEST(Colours, TerminalGetsTheHeaderAndFirstCellsInColour) {
  CommandsSandbox s;
  auto r = onTerminal(s, {"apps"}, {"TERM=xterm-256color"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedOut);
  // 32;4 is green and underlined, 33 is yellow, and 0 resets. The header's reset follows its
  // newline, while a first cell is reset after its padding. The blank first cell of a continuation
  // row is coloured too.
  EXPECT_EQ(r.out,
            "\x1b[32;4mName  Description      Created At                \n\x1b[0m"
            "\x1b[33mapi   \x1b[0mÄpi <v2> & more  2023-06-01T00:00:00.000Z  \n"
            "\x1b[33mweb   \x1b[0mWeb front end    2023-05-01T10:20:30.123Z  \n"
            "\x1b[33m      \x1b[0msecond line                                \n");

  auto masked = onTerminal(s, {"secrets", "get", "-a", "web", "db_url"}, {});
  // The mask is 16 asterisks although the seeded value has 23 characters, so its length does not
  // show.
  EXPECT_EQ(masked.out,
            "\x1b[32;4mName    Value             Latest Version  Created At                \n\x1b[0m"
            "\x1b[33mdb_url  \x1b[0m****************  1               2023-05-02T10:20:30.000Z  \n")
      << "no TERM at all still colours";
}

TEST(Colours, NoSequencesWithNoColorDumbTermOrAPipe) {
  const std::string plain =
      "Name  Description      Created At                \n"
      "api   Äpi <v2> & more  2023-06-01T00:00:00.000Z  \n"
      "web   Web front end    2023-05-01T10:20:30.123Z  \n"
      "      second line                                \n";
  CommandsSandbox s;
  EXPECT_EQ(onTerminal(s, {"apps"}, {"TERM=xterm", "NO_COLOR=1"}).out, plain);
  EXPECT_EQ(onTerminal(s, {"apps"}, {"TERM=dumb"}).out, plain);
  // Run does not give qel a terminal, so even a TERM that supports colour leaves the table plain.
  EXPECT_EQ(s.Run({"apps"}, {"TERM=xterm"}).out, plain);
  // NO_COLOR works with "yes" as well as with "1", and the format warning stays plain too.
  auto warned = onTerminal(s, {"apps", "-f", "yaml"}, {"TERM=xterm", "NO_COLOR=yes"});
  EXPECT_EQ(warned.out, "The output format yaml is not supported\n" + plain);
}

}  // namespace
}  // namespace qel::testing
