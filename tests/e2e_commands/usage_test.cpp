// The usage texts of the app and secret commands, printed on a wrong argument count.
#include <gtest/gtest.h>

#include "e2e_commands/commands_fixture.h"

namespace qel::testing {
namespace {

// Runs each command with a wrong number of arguments and compares the whole usage text, trailing
// spaces included, then checks that no request was sent. The option lines shared by several
// commands are kept once, in two layouts: descriptions start after 36 characters here and after 39
// in the wide form. A command must be given the blocks of its own layout, since the two differ in
// spaces alone.
const std::string kNarrow =
    "  --organization string, -o string  YRT Organization that the app is in\n"
    "  --project string, -p string       YRT Project that the app is in\n"
    "  --format string, -f string        The output format you would like (json)\n";
// Kept apart from the format line because the secret commands put --app-name between the two,
// while apps create and apps update join them directly.
const std::string kWideLocation =
    "  --organization string, -o string     YRT Organization that the app is in\n"
    "  --project string, -p string          YRT Project that the app is in\n";
const std::string kWideFormat = "  --format string, -f string           The output format you would like (json)\n";
// Padded to the wide layout, 2 + 31 + 6 = 39, and placed before the location options.
const std::string kDescription = "  --description string, -d string      Description for the app to create\n";
// Built from the two wide blocks, so it must stay below them: strings at namespace scope are
// initialized in the order they are written in a file.
const std::string kSecretOptions =
    kWideLocation + "  --app-name string, -a string         The app that the secret is in\n" + kWideFormat;

TEST(Usage, EveryAppAndSecretCommandPrintsItsOwnText) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // "x" after a group name is an unknown subcommand and brings up the text of the group's list.
  // The other rows leave the name out, except apps delete, which gets one name too many. Each case
  // needs at least two words, because the failure message reads args[0] and args[1].
  const Case cases[] = {
      {{"apps", "x"},
       "Usage: qel apps <subcommand> [options]\n\n  Lists all active apps within the organization,\n"
       "  if no subcommand is specified.\n\nOptions:\n\n" +
           kNarrow},
      {{"apps", "get"},
       "Usage: qel apps get [options] APP_NAME\n\n  Retrieves basic application information given an app name.\n"
       "  If no app exists with that name, an error is returned.\n\nOptions:\n\n" +
           kNarrow},
      {{"apps", "create"},
       "Usage: qel apps create [options] APP_NAME\n\n  Creates a new application (a logical grouping of secrets) \n"
       "  given an app name and description. If an app already\n  exists with that name an error will be returned.\n\n"
       "Options:\n\n" +
           kDescription + kWideLocation + kWideFormat},
      {{"apps", "update"},
       "Usage: qel apps update [options] [app_name]\n\n"
       "  Updates the basic information about an app given an app name.\n"
       "  If no app exists with that name, an error is returned.\n\nOptions:\n\n" +
           kDescription + kWideLocation + kWideFormat},
      {{"apps", "delete", "a", "b"},
       "Usage: qel apps delete [options] APP_NAME\n\n  Deletes an app given the app name. If no app exists\n"
       "  with that name, an error is returned.\n\nOptions:\n\n" +
           kNarrow},
      {{"secrets", "x"},
       "Usage: qel secrets <subcommand> [options]\n\n  Lists all active secrets within the an app,\n"
       "  if no subcommand is specified.\n\nOptions:\n\n" +
           kSecretOptions},
      {{"secrets", "create"},
       "Usage: kyx secrets create [options] secret_name[=]secret_value\n\n  Creates a secret in the given app.\n\n"
       "Options:\n\n" +
           kSecretOptions},
      {{"secrets", "delete"},
       "Usage: qel secrets delete [options] secret_name\n\n  Deletes a secret in a given app.\n\nOptions:\n\n" +
           kSecretOptions},
      {{"secrets", "get"},
       "Usage: qel secrets get [options] secret_name\n\n  Retrieves secret information for the given secret name.\n\n"
       "Options:\n\n" +
           kSecretOptions + "  --plaintext                          Displays the secret's value in plain text\n"},
      {{"secrets", "update"},
       "Usage: qel secrets update [options] secret_name[=]secret_value\n\n"
       "  Updates a secret, creating a new version, in the given app.\n\nOptions:\n\n" +
           kSecretOptions},
      {{"secrets", "versions"},
       "Usage: qel secrets versions [options] secret_name\n\n"
       "  Retrieves the latest 10 versions for the provided secret.\n\nOptions:\n\n" +
           kSecretOptions},
  };
  // One sandbox serves all cases, since none of them may reach the server. The single check after
  // the loop therefore covers them together.
  CommandsSandbox s;
  for (const Case& c : cases) {
    auto r = s.Run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.out, c.want);
    // Usage goes to standard output even though the command fails; standard error stays empty.
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(s.Seen(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qel::testing
