#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "internal/command/shared_config.h"
#include "platform/cli/command.h"
#include "platform/cli/flags.h"
#include "platform/error.h"
#include "platform/os/env.h"
#include "platform/term/ui.h"
#include "sdk/config/yrt_config.h"
#include "sdk/httpclient/config.h"

namespace qel::command {

// The objects every command holds; they live until the process exits.
struct Shared {
  const platform::term::Ui* ui = nullptr;
  Config* config = nullptr;
  // The platform configuration, or null when there is none (not logged in).
  sdk::config::YRTConfig* yrt = nullptr;
  // Where the flag parser writes its complaints (standard error).
  std::ostream* flagOutput = nullptr;
  const platform::os::Environment* env = nullptr;
  // The working directory that relative paths are taken from; empty: the process's own.
  std::string workDir = {};
  // Filled by MakeCommands when there is a platform configuration: the HTTP client settings
  // record carrying only that configuration, and the secrets service client on the one shared
  // HTTP client (null without a configuration).
  sdk::httpclient::Config httpConfig = {};
  std::shared_ptr<clients::secret_service::ClientService> secretsClient = nullptr;
};

// The flags a command can declare. Text flags have a long and a one-letter name bound to one
// variable.
enum class Flag { Organization, Project, AppName, Format, Description, Plaintext, ChildCommand, Local, NonInteractive };

// The names of a flag kind: what the parser declares, and what the manual page and the shell
// completions are generated from. A switch takes no value and has no one-letter name.
struct FlagName {
  Flag flag;
  std::string_view name;
  std::string_view shortName;
  bool takesValue;
  // The values the shells offer for it, when it takes one of a fixed set.
  std::vector<std::string_view> choices = {};
};

// Every flag kind, once each.
const std::vector<FlagName>& FlagNames();
const FlagName& NameOf(Flag flag);

enum class Positional { None, ExactlyOne, OneOrTwo, Ignored };

// How a command parses and merges its arguments before its second stage runs.
struct Pattern {
  std::string_view flagSetName;
  std::vector<Flag> flags = {};  // in declaration order
  Positional positional = Positional::None;
  bool echoParseError = false;
  bool mergeFormat = false;
  bool mergeProfile = false;
  // The format flag writes straight into the settings record, default its current value.
  bool formatBoundToRecord = false;
  // The organization and project flags start from the record's values instead of "-".
  bool locationFromRecord = false;
  std::string_view descriptionDefault = "";
  // Positional::None, except that arguments after an explicit "--" are taken when the command
  // flag is not given: a program and its arguments.
  bool argumentListAfterTerminator = false;
  // What more than two positional arguments print (OneOrTwo only).
  std::string_view tooManyArguments = "";
};

// What the command table knows of a command: its name, one-line summary, usage text and how it
// parses its arguments.
struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;
  std::string help;
  Pattern pattern;
  // What the manual page says beyond the usage text; empty: nothing.
  std::string_view manual = {};
};

// The entries of all commands of the table, in name order.
const std::vector<CommandEntry>& CommandEntries();

// The entry of the named command. Callers name their own command, so an unknown name is a
// programming error: it ends the process with a message naming it.
const CommandEntry& EntryFor(std::string_view name);

// Values of the declared flags.
struct FlagValues {
  std::string organization = "-";
  std::string project = "-";
  std::string appName = "-";
  std::string format = "-";
  std::string description;
  std::string childCommand;
  bool plaintext = false;
  bool local = false;
  bool nonInteractive = false;
};

// A command that follows the shared pattern: parse the flags (complaints to standard error,
// then the usage text through the output channel), check the positional arguments, merge the
// flags into the settings record and the profile, then run the second stage.
class PatternCommand : public platform::cli::Command {
 public:
  PatternCommand(Shared shared, const CommandEntry& entry) : shared_(std::move(shared)), entry_(entry) {}

  int Run(const std::vector<std::string>& args) final;
  std::string Help() const override { return entry_.help; }
  std::string Synopsis() const override { return std::string(entry_.synopsis); }

 protected:
  // The second stage, with the positional arguments.
  virtual int realRun(const std::vector<std::string>& args) = 0;

  // Prints the usage text through the output channel.
  void usage() const;
  // Prints fmtErr of err through the error channel and returns 1.
  int fail(const platform::Error& err) const;

  const platform::term::Ui& ui() const { return *shared_.ui; }
  const CommandEntry& entry() const { return entry_; }
  Config& settings() const { return *shared_.config; }

  Shared shared_;
  FlagValues flags_;
  // Whether a flag changed the settings record.
  bool updated_ = false;

 private:
  void declare(platform::cli::FlagSet& set);

  const CommandEntry& entry_;
};

// The text that joins help lines; a help text has no line end after its last line.
std::string Lines(std::initializer_list<std::string_view> lines);

}  // namespace qel::command
