// The command table's data: names, synopses, usage texts and argument patterns.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "internal/command/command.h"
#include "internal/command/help_lines.h"
#include "platform/strings.h"

namespace qel::command {

namespace {

using enum Flag;

// Builds the pattern of a command that takes no positional argument and lists things: the bare
// apps and secrets entries. Both merges are on, so a list command that must leave the format or
// the profile alone has to change the returned pattern before adding it.
Pattern serviceList(std::string_view name, std::vector<Flag> flags) {
  return {.flagSetName = name,
          .flags = std::move(flags),
          .positional = Positional::None,
          .echoParseError = true,
          .mergeFormat = true,
          .mergeProfile = true};
}

// Builds the pattern of a command about one named app or secret. The echo argument exists because
// callers differ: the apps entries and secrets versions pass false, while secrets get, create and
// delete pass true. A command with other needs adjusts the returned pattern before it is added, as
// secrets create does to accept a second argument.
Pattern serviceOne(std::string_view name, std::vector<Flag> flags, bool echo) {
  return {.flagSetName = name,
          .flags = std::move(flags),
          .positional = Positional::ExactlyOne,
          .echoParseError = echo,
          .mergeFormat = true,
          .mergeProfile = true};
}

// Serves login and logout. The merge fields are not named here, so they keep the defaults of
// Pattern. The version entry spells out its own pattern with just a name, which leaves
// echoParseError at its default as well.
Pattern noFlags(std::string_view name) {
  return {.flagSetName = name, .flags = {}, .positional = Positional::None, .echoParseError = true};
}

// The manual page's notes: what some commands do that their usage texts leave unsaid.
constexpr std::pair<std::string_view, std::string_view> kManualNotes[] = {
    {"secrets",
     "With -f dotenv or -f shell (in any case) the values are fetched too, and each secret becomes one "
     "line, named as run names it in the environment (upper-cased; of two equal names the later wins). "
     "dotenv writes NAME='value' for a .env file (double quotes with backslash escapes for a value that "
     "holds a single quote, a backslash or a carriage return); shell writes export NAME='value', each "
     "single quote as '\\'', for eval or source. A name that cannot be a variable name (one with . or -, "
     "say), and for dotenv a value that needs the double quotes and ends in a backslash, is left out "
     "with a warning on standard error; the status stays 0."},
    {"secrets create",
     "With a single secret_name argument that holds no =, and standard input not a terminal, the value "
     "is what standard input holds, read to its end, without one final line end: printf %s \"$TOKEN\" | "
     "qel secrets create API_TOKEN. Empty input gives the empty value. More than 1 MiB, or input that is "
     "not UTF-8, is refused with status 1 before any request is sent."},
    {"secrets update",
     "As secrets create, the value can come from standard input: qel secrets update TLS_KEY < key.pem."},
    {"run",
     "Instead of --command, the program and its arguments can follow an explicit --: qel run -a web -- "
     "node \"my app.js\" --port 3000. They reach the program exactly as the shell gave them, where "
     "--command splits at every single space. Arguments without the --, or together with --command, "
     "print the usage text, status 1."},
};

// Fills the table in the order written below, attaches the manual notes by name, then sorts. The
// order of the add calls therefore has no effect on the result, and a new command can be put next
// to its relatives. Each name must be used once, because EntryFor stops at the first match.
std::vector<CommandEntry> buildEntries() {
  std::vector<CommandEntry> entries;
  // Trims the usage text at both ends before storing it, so texts may open with a line break or
  // end in blank lines: the login text is stored from "Usage:" to its last visible character, with
  // its inner spacing kept. Names and synopses are passed as string literals, which live as long
  // as the program, so a view of them cannot dangle.
  auto add = [&](std::string_view name, std::string_view synopsis, std::string help, Pattern pattern) {
    entries.push_back({name, synopsis, std::string(platform::TrimSpace(help)), std::move(pattern)});
  };

  add("login", "Login to the Tamber Secrets web services",
      "\nUsage: qel login\n\n"
      "  Log in to the Tamber Secrets web services. The default functionality\n"
      "  is to open a web portal to manage authentication. However you can also \n"
      "  provide a clientID/clientSecret pair to login headless via environment variables.\n"
      "  i.e.\n\n"
      "  YRT_CLIENT_ID=\"...\" YRT_CLIENT_SECRET=\"...\" qel ...\n\n",
      noFlags("login"));
  add("logout", "Log out of the Tamber Secrets web services",
      "\nUsage: qel logout [options]\n\n"
      "  Log out of the Tamber Secrets web services, this does not invalidate the web browser session \n"
      "  if you logged in via the browser. This does however remove the validated auth token from your machine.\n\n",
      noFlags("logout"));

  // Designated initializers must follow the order in which Pattern declares its fields, and a
  // field left out keeps its default. Here that applies to echoParseError, which the config entry
  // below sets and this one does not. NonInteractive is accepted by this entry alone.
  add("config init", "Interactive tool for configuring system level values",
      "Usage: qel config init [options]\n\n"
      "Options:\n\n"
      "--organization string, -o string  YRT Organization that the app is in\n"
      "--project string, -p string       YRT Project that the app is in\n"
      "--app-name string, -a string      Name of the Tamber Secrets App\n"
      "--non-interactive string          Writes to the configuration file only values passed in as flags\n"
      "--local string                    Writes to a . config file in the current directory",
      {.flagSetName = "config init",
       .flags = {NonInteractive, Local, Organization, Project, AppName},
       .positional = Positional::Ignored});
  add("config", "Lists or updates the current config",
      "Usage: qel config [options]\n\n"
      "  Retrieves the current configuration information including,\n"
      "  configured app, organization id and project id. If flags\n"
      "  are provided, it will update the associated flags.\n\n"
      "Options:\n"
      "  --local string                    Writes to a . config file in the current directory",
      {.flagSetName = "config",
       .flags = {Local, Organization, Project, AppName},
       .positional = Positional::Ignored,
       .echoParseError = true});

  // The pattern has no Format flag and so no mergeFormat, but it merges the profile like the
  // service commands. Positional::None and argumentListAfterTerminator work together: in "qel run
  // -a web -- node app.js" the words node and app.js are the child's argument list and not
  // positional arguments of run.
  add("run", "Run a process while injecting secrets as ENV vars",
      Lines({"Usage: qel run [options] --command=\"child process invocation\"", "",
             "  Runs the provided command as a child process while injecting",
             "  all of the app's secrets as environment variables, with all secret names",
             "  converted to upper-case. Logs and exit codes from the command are", "  forwarded to the run output.",
             "", "Options:", "",
             "  --command string, -c string          Defines the invocation of the child process to inject secrets to",
             help::kOrganization, help::kProject,
             "  --app-name string, -a string         The app that we pull all secrets from"}),
      {.flagSetName = "run",
       .flags = {AppName, Organization, Project, ChildCommand},
       .positional = Positional::None,
       .echoParseError = true,
       .mergeProfile = true,
       .argumentListAfterTerminator = true});

  add("apps", "Lists the apps in the project",
      Lines({"Usage: qel apps <subcommand> [options]", "", "  Lists all active apps within the organization,",
             "  if no subcommand is specified.", "", "Options:", "", help::kOrganizationNarrow, help::kProjectNarrow,
             help::kFormatNarrow}),
      serviceList("apps", {Organization, Project, Format}));
  // A named variable is needed because serviceOne has no parameter for the less common fields;
  // they are set between building the pattern and adding it.
  Pattern get = serviceOne("apps get", {Organization, Project, Format}, false);
  // Set for apps get, create and delete. The apps update pattern does not set it and keeps the
  // default, so a change to how the location is filled in touches three of these four commands.
  get.locationFromRecord = true;
  add("apps get", "Returns an app in the project",
      Lines({"Usage: qel apps get [options] APP_NAME", "",
             "  Retrieves basic application information given an app name.",
             "  If no app exists with that name, an error is returned.", "", "Options:", "", help::kOrganizationNarrow,
             help::kProjectNarrow, help::kFormatNarrow}),
      get);
  // Description is among the flags here and in apps update, and both usage texts list it through
  // help::kDescription. A flag added to a pattern needs its line in the usage text too, since
  // neither is derived from the other.
  Pattern create = serviceOne("apps create", {Organization, Project, Format, Description}, false);
  create.locationFromRecord = true;
  add("apps create", "Creates a new app in the project",
      Lines({"Usage: qel apps create [options] APP_NAME", "",
             "  Creates a new application (a logical grouping of secrets) ",
             "  given an app name and description. If an app already",
             "  exists with that name an error will be returned.", "", "Options:", "", help::kDescription,
             help::kOrganization, help::kProject, help::kFormat}),
      create);
  Pattern del = serviceOne("apps delete", {Organization, Project, Format}, false);
  del.locationFromRecord = true;
  add("apps delete", "Deletes an app in the project",
      Lines({"Usage: qel apps delete [options] APP_NAME", "", "  Deletes an app given the app name. If no app exists",
             "  with that name, an error is returned.", "", "Options:", "", help::kOrganizationNarrow,
             help::kProjectNarrow, help::kFormatNarrow}),
      del);
  Pattern update = serviceOne("apps update", {Organization, Project, Description, Format}, false);
  // Only this entry gives the description its own default. Without the flag the description is
  // thus "-" and not the default that apps create gets, so code handling an update can tell a
  // missing description from an explicitly empty one.
  update.descriptionDefault = "-";
  add("apps update", "Updates an app description in the project",
      Lines({"Usage: qel apps update [options] [app_name]", "",
             "  Updates the basic information about an app given an app name.",
             "  If no app exists with that name, an error is returned.", "", "Options:", "", help::kDescription,
             help::kOrganization, help::kProject, help::kFormat}),
      update);

  // Puts together the usage text of the secrets subcommands, which share one block of options. The
  // usage and what arguments become the first and third lines, with a blank line between them.
  auto secretHelp = [](std::string_view usage, std::string_view what, bool plaintext) {
    std::string text = Lines(
        {usage, "", what, "", "Options:", "", help::kOrganization, help::kProject, help::kAppName, help::kFormat});
    // The plaintext line is appended after the other lines have been joined, so it brings its own
    // leading line break. Pass true only for a command whose pattern also lists the Plaintext
    // flag; secrets get is the one that does.
    if (plaintext) text += "\n" + std::string(help::kPlaintext);
    return text;
  };
  add("secrets", "Lists the secrets in an app",
      Lines({"Usage: qel secrets <subcommand> [options]", "", "  Lists all active secrets within the an app,",
             "  if no subcommand is specified.", "", "Options:", "", help::kOrganization, help::kProject,
             help::kAppName, help::kFormat}),
      serviceList("secrets", {AppName, Organization, Project, Format}));
  add("secrets get", "Retrieves a secret in an app",
      secretHelp("Usage: qel secrets get [options] secret_name",
                 "  Retrieves secret information for the given secret name.", true),
      serviceOne("secrets get", {AppName, Organization, Project, Format, Plaintext}, true));
  Pattern secretCreate = serviceOne("secrets create", {AppName, Organization, Project, Format}, true);
  // Replaces the ExactlyOne that serviceOne has set. The name and value may come as one argument,
  // API_TOKEN=abc, or as two, API_TOKEN abc.
  secretCreate.positional = Positional::OneOrTwo;
  // The likely cause of a third argument is an unquoted value with a space: API_TOKEN my value
  // gives three words where API_TOKEN "my value" gives two. The message therefore speaks of
  // quotes.
  secretCreate.tooManyArguments = "You will need to put your provided value in quotes.";
  add("secrets create", "Creates a secret in an app",
      secretHelp("Usage: kyx secrets create [options] secret_name[=]secret_value",
                 "  Creates a secret in the given app.", false),
      secretCreate);
  // Starts from the finished create pattern, so update inherits its flags, the one or two
  // arguments and the echoed parse errors. A later change to secretCreate above this line reaches
  // update too. The add call before took a copy, which leaves secretCreate intact here.
  Pattern secretUpdate = secretCreate;
  // Without this the copy would still carry the flag set name "secrets create".
  secretUpdate.flagSetName = "secrets update";
  // These two fields are switched as a pair, here and for secrets versions: the format is bound to
  // the record instead of being merged. The other entries with a Format flag keep mergeFormat on.
  secretUpdate.mergeFormat = false;
  secretUpdate.formatBoundToRecord = true;
  secretUpdate.tooManyArguments = "Provided secret value must be in quotes.";
  add("secrets update", "Updates a secret in an app",
      secretHelp("Usage: qel secrets update [options] secret_name[=]secret_value",
                 "  Updates a secret, creating a new version, in the given app.", false),
      secretUpdate);
  add("secrets delete", "Deletes a secret in the app",
      secretHelp("Usage: qel secrets delete [options] secret_name", "  Deletes a secret in a given app.", false),
      serviceOne("secrets delete", {AppName, Organization, Project, Format}, true));
  // Unlike the other secrets subcommands, this one passes false for echo. It also needs the named
  // variable to swap the way the format is handled, as in secrets update.
  Pattern versions = serviceOne("secrets versions", {Organization, Project, AppName, Format}, false);
  versions.mergeFormat = false;
  versions.formatBoundToRecord = true;
  add("secrets versions", "Gets version information about a secret",
      secretHelp("Usage: qel secrets versions [options] secret_name",
                 "  Retrieves the latest 10 versions for the provided secret.", false),
      versions);

  add("version", "Prints the CLI version and the version of the toolchain it was built with",
      "Usage: qel version\n\n  Prints the version of this CLI, the commit it was built from and the toolchain version.",
      {.flagSetName = "version"});

  // Attaches notes by exact name, so the note for "secrets" does not spread to "secrets create".
  // Commands without a note keep the manual field as it was initialized. A note whose name equals
  // no entry is dropped silently, so renaming a command means renaming its note as well.
  for (CommandEntry& entry : entries) {
    for (const auto& [name, note] : kManualNotes) {
      if (entry.name == name) entry.manual = note;
    }
  }
  // Orders by plain character comparison, where a name comes before the longer names it begins:
  // config lands before config init although it was added after it, and apps before apps create.
  std::sort(entries.begin(), entries.end(),
            [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

// Builds the table on the first call; the language makes that initialization happen once even with
// several threads. The vector is const afterwards, so references to its elements stay valid, which
// the factories made in MakeCommands rely on.
const std::vector<CommandEntry>& CommandEntries() {
  static const std::vector<CommandEntry> entries = buildEntries();
  return entries;
}

// Finds an entry by its full name, such as "secrets get", with a linear search. An unknown name is
// a programming error and ends the process, so callers need no check, but they must not pass names
// typed by a user.
const CommandEntry& EntryFor(std::string_view name) {
  const auto& entries = CommandEntries();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const CommandEntry& s) { return s.name == name; });
  if (it == entries.end()) {
    // A string_view need not end in a null character, so the length is passed as the precision of
    // %.*s, which has to be an int.
    std::fprintf(stderr, "qel: internal error: no command entry named \"%.*s\"\n", static_cast<int>(name.size()),
                 name.data());
    // The function returns a reference and has no value that could mean "not found".
    std::abort();
  }
  return *it;
}

}  // namespace qel::command
