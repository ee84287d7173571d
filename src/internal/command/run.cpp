#include "internal/command/run.h"

#include <csignal>
#include <ostream>

#include "internal/command/errors.h"
#include "platform/os/process.h"
#include "platform/os/signals.h"
#include "platform/os/terminal_job.h"
#include "platform/strings.h"

namespace qel::command {

using platform::Error;
using platform::sync::Channel;
using platform::sync::SteadyClock;

namespace {

constexpr auto kKillTimeout = std::chrono::seconds(30);
// The status after an interrupt or terminate signal.
constexpr int kInterrupted = 127;

const Error ErrNoChildCommand = platform::NewError("no child command provided for run command");

}  // namespace

std::string cleanEnvVarName(std::string_view name) { return platform::ToUpper(name); }

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = line.find(' ', start);
    words.emplace_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

std::vector<std::string> lastOccurrences(std::vector<std::string> entries) {
  return keepLast(std::move(entries),
                  [](const std::string& entry) { return std::string_view(entry).substr(0, entry.find('=')); });
}

std::vector<bool> lastOccurrenceMarks(const std::vector<std::string_view>& keys) {
  std::vector<bool> keep(keys.size(), false);
  // Open addressing over the indices of the keys seen so far (one more than the index; zero is
  // free), at most half full: no allocation per key, which shows with a thousand variables.
  std::size_t capacity = 16;
  while (capacity < 2 * keys.size()) capacity *= 2;
  std::vector<std::size_t> slots(capacity, 0);
  const std::size_t mask = capacity - 1;
  const std::hash<std::string_view> hash;
  for (std::size_t i = keys.size(); i-- > 0;) {
    for (std::size_t s = hash(keys[i]) & mask;; s = (s + 1) & mask) {
      if (slots[s] == 0) {
        slots[s] = i + 1;
        keep[i] = true;
        break;
      }
      if (keys[slots[s] - 1] == keys[i]) break;
    }
  }
  return keep;
}

std::vector<SecretVariable> secretVariables(const clients::models::Secrets20221201OpenAppSecretsResponse& opened) {
  std::vector<SecretVariable> out;
  if (opened.Secrets) out.reserve(opened.Secrets->size());
  eachSecret(opened, [&out](std::string_view name, std::string_view value) {
    out.push_back({cleanEnvVarName(name), std::string(value)});
  });
  return out;
}

Error RunCommand::validate(const std::vector<std::string>& argumentList) const {
  if (Error err = settings().validateConfiguration()) return err;
  const std::string& app = settings().ApplicationName;
  if (app.empty() || app == "-") return ErrorNoApplicationNameProvided;
  if (flags_.childCommand.empty() && argumentList.empty()) return ErrNoChildCommand;
  return {};
}

platform::Result<std::vector<std::string>> RunCommand::getAllSecretsForEnv() const {
  auto params = clients::secret_service::NewOpenAppSecretsParams()
                    .WithLocationOrganizationID(settings().OrganizationID)
                    .WithLocationProjectID(settings().ProjectID)
                    .WithAppName(settings().ApplicationName);
  auto answer = shared_.secretsClient->OpenAppSecrets(&params);
  if (!answer) return platform::Fail(answer.error());
  std::vector<std::string> env = shared_.env->Entries();
  if (!answer->Payload) return env;
  if (answer->Payload->Secrets) env.reserve(env.size() + answer->Payload->Secrets->size());
  // Each entry is made once, at its final size, with the name upper-cased in place.
  eachSecret(*answer->Payload, [&env](std::string_view name, std::string_view value) {
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    platform::AppendUpper(entry, name);
    entry.append(1, '=').append(value);
    env.push_back(std::move(entry));
  });
  return env;
}

platform::Result<std::shared_ptr<child::Child>> RunCommand::setupChildProcess(const std::vector<std::string>& words,
                                                                              std::vector<std::string> env,
                                                                              int foregroundTerminal) const {
  child::NewInput input{.Stdin = 0,
                        .Stdout = 1,
                        .Stderr = 2,
                        .Command = words.front(),
                        .Args = std::vector<std::string>(words.begin() + 1, words.end()),
                        .Env = lastOccurrences(std::move(env)),
                        .KillSignal = SIGKILL,
                        .KillTimeout = kKillTimeout,
                        .Setpgid = true,
                        .ForegroundTerminal = foregroundTerminal};
  return child::Child::New(std::move(input));
}

// The arguments are those after "--" when the command flag is not given: the program and its
// arguments as the caller's shell gave them.
int RunCommand::realRun(const std::vector<std::string>& argumentList) {
  if (Error err = validate(argumentList)) return fail(err);
  auto env = getAllSecretsForEnv();
  if (!env) return fail(env.error());
  // Lent to the child for as long as it runs, and taken back on every way out.
  auto terminal = platform::os::TerminalJob::IfForeground(0);
  const std::vector<std::string> words = argumentList.empty() ? splitCommandLine(flags_.childCommand) : argumentList;
  auto c = setupChildProcess(words, std::move(*env), terminal ? terminal->fd() : -1);
  if (!c) return fail(c.error());
  // Taken over before the start, so that a signal that arrives while the child starts is not
  // lost with the child left running; it is handled like one that arrives later.
  auto signals = std::make_shared<Channel<int>>(1);
  auto notification = platform::os::SignalNotification::Start(signals, {SIGINT, SIGTERM});
  if (!notification) return fail(notification.error());
  std::unique_ptr<RunJob> job;
  if (terminal) {
    auto started = RunJob::Start(**c, *terminal);
    if (!started) return fail(started.error());
    job = std::move(*started);
  }
  ui().OutputWriter().flush();
  if (Error err = (*c)->Start()) return fail(err);
  return supervise(**c, signals, job.get());
}

int RunCommand::supervise(child::Child& c, const std::shared_ptr<Channel<int>>& signals, RunJob* job) const {
  auto exits = c.ExitCh();
  auto waker = std::make_shared<platform::sync::Waker>();
  exits->Watch(waker);
  signals->Watch(waker);
  if (job) job->Watch(waker);
  std::optional<int> code;
  auto exited = [&] {
    if ((code = exits->TryReceive())) return true;
    return exits->Closed();
  };
  auto signalled = [&] { return signals->TryReceive().has_value(); };
  std::optional<int> received;
  auto firstSignal = [&] { return (received = signals->TryReceive()).has_value(); };
  auto followed = [&] { return job && job->Follow(); };
  while (true) {
    const auto deadline = job ? job->NextLook() : SteadyClock::time_point::max();
    const auto which = platform::sync::Select(*waker, deadline, exited, firstSignal, followed);
    if (which == 0u) return code.value_or(child::ExitCodeError);
    if (which == 1u) break;
    if (!which && job) job->Look();
  }
  // The child gets the same signal first, to clean up; the forced kill of the stop follows
  // when it has not ended within the bound or a second signal arrives.
  const std::optional<int> group = c.Pid();
  (void)c.Signal(*received);
  (void)platform::sync::Select(*waker, SteadyClock::now() + kKillTimeout, exited, signalled);
  c.Stop();
  // What the child left in its group (a process that ignores the signal) ends with qel, as it
  // would under the forced kill alone; the group outlives its leader only while it has members.
  if (group) (void)platform::os::SystemProcesses().Kill(-*group, SIGKILL);
  return kInterrupted;
}

}  // namespace qel::command
