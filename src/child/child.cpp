#include "child/child.h"

#include <csignal>
#include <mutex>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "child/duration_text.h"
#include "platform/log/log.h"
#include "signals/signals.h"

namespace qel::child {

using platform::Error;
using platform::NewError;
using platform::sync::Channel;
using platform::sync::SteadyClock;

const Error ErrMissingCommand = NewError("missing command");

namespace {

// Shells report a child that a signal ended as 128 plus the signal number.
constexpr int kSignalBase = 128;

int exitCodeOf(const platform::os::WaitStatus& status) {
  switch (status.kind) {
    case platform::os::WaitStatus::Kind::Exited:
      return status.code;
    case platform::os::WaitStatus::Kind::Signaled:
      return kSignalBase + status.code;
    case platform::os::WaitStatus::Kind::Stopped:
    case platform::os::WaitStatus::Kind::Failed:
      break;
  }
  return ExitCodeError;
}

// The process-wide pseudo-random generator for splays, seeded once with the time.
Duration randomOffset(Duration bound) {
  static std::mutex mutex;
  static std::mt19937_64 generator(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<Duration::rep> pick(0, bound.count() - 1);
  return Duration(pick(generator));
}

}  // namespace

platform::Result<std::shared_ptr<Child>> Child::New(const NewInput* input) {
  return New(input != nullptr ? *input : NewInput{});
}

platform::Result<std::shared_ptr<Child>> Child::New(NewInput input) {
  if (input.Command.empty()) return platform::Fail(ErrMissingCommand);
  return std::shared_ptr<Child>(new Child(std::move(input)));
}

Child::Child(NewInput in)
    : stdin_(in.Stdin),
      stdout_(in.Stdout),
      stderr_(in.Stderr),
      command_(std::move(in.Command)),
      args_(std::move(in.Args)),
      env_(std::move(in.Env)),
      timeout_(in.Timeout),
      reloadSignal_(in.ReloadSignal),
      killSignal_(in.KillSignal),
      killTimeout_(in.KillTimeout),
      splay_(in.Splay),
      foregroundTerminal_(in.ForegroundTerminal),
      processes_(in.Processes != nullptr ? in.Processes : &platform::os::SystemProcesses()),
      stopCh_(std::make_shared<Channel<int>>(1)),
      setpgid_(in.Setpgid && !in.Setsid),
      setsid_(in.Setsid),
      logger_(in.Logger ? std::move(in.Logger)
                        : LineLogger([](std::string_view line) { platform::log::Print(line); })) {}

std::string Child::Command() const {
  std::string out = command_;
  for (const std::string& a : args_) out += " " + a;
  return out;
}

Error Child::Start() {
  log(fmt::format("[INFO] (child) spawning: {}", Command()));
  std::unique_lock lock(mutex_);
  return start();
}

std::shared_ptr<Channel<int>> Child::ExitCh() {
  std::shared_lock lock(mutex_);
  return exitCh_;
}

std::shared_ptr<Channel<int>> Child::SuspendCh() {
  std::shared_lock lock(mutex_);
  return suspendCh_;
}

Error Child::Continue() {
  std::shared_lock lock(mutex_);
  if (!cmd_ || !ended_ || ended_->Closed()) return {};
  return processes_->Kill(setpgid_ ? -*cmd_ : *cmd_, SIGCONT);
}

void Child::Stop() { internalStop(false); }

std::optional<int> Child::Pid() {
  std::shared_lock lock(mutex_);
  return cmd_;
}

Error Child::Signal(int s) {
  std::shared_lock lock(mutex_);
  return signal(s);
}

Error Child::start() {
  platform::os::SpawnRequest request{.program = command_,
                                     .args = args_,
                                     .env = env_,
                                     .stdinFd = stdin_,
                                     .stdoutFd = stdout_,
                                     .stderrFd = stderr_,
                                     .newProcessGroup = setpgid_,
                                     .newSession = setsid_,
                                     .foregroundTerminal = foregroundTerminal_};
  auto pid = processes_->Spawn(request);
  if (!pid) return pid.error();
  cmd_ = *pid;
  const WaiterQueues queues{.exitCh = std::make_shared<Channel<int>>(1),
                            .ended = std::make_shared<Channel<int>>(1),
                            .suspendCh = std::make_shared<Channel<int>>(1)};
  ended_ = queues.ended;
  suspendCh_ = queues.suspendCh;
  // Detached and holding the record: the waiter ends with the process, whenever that is.
  std::thread([self = shared_from_this(), id = *pid, queues] { self->waitFor(id, queues); }).detach();
  exitCh_ = queues.exitCh;
  if (timeout_ == Duration::zero()) return {};
  return waitWithTimeout();
}

void Child::waitFor(int pid, const WaiterQueues& queues) {
  // The one wait for the process also sees its stops, and reports them on their own queue
  // without ever blocking, so that the end is still reaped once and delivered once.
  platform::os::WaitStatus status;
  while ((status = processes_->Wait(pid, platform::os::WaitFor::EndOrStop)).kind ==
         platform::os::WaitStatus::Kind::Stopped) {
    queues.suspendCh->TrySend(status.code);
  }
  const int code = exitCodeOf(status);
  // Ended first: whoever sees the stop queue closed then also finds the process ended, and
  // Continue sends it nothing.
  queues.ended->Close();
  queues.suspendCh->Close();
  std::shared_lock lock(stopLock_);
  // A stopped child delivers nothing; the queue has room for the one value, so this never blocks.
  if (!stopped_ && !stopCh_->Closed()) queues.exitCh->TrySend(code);
  queues.exitCh->Close();
}

Error Child::waitWithTimeout() {
  std::optional<int> code = exitCh_->ReceiveUntil(SteadyClock::now() + timeout_);
  if (!code && !exitCh_->Closed()) {
    {
      std::unique_lock lock(stopLock_);
      if (cmd_) (void)processes_->Kill(*cmd_, SIGKILL);
    }
    // The killed process is reaped at once; waiting for that keeps the waiter from outliving
    // the caller's use of the process facility.
    (void)ended_->Receive();
    return NewError(
        fmt::format("command did not exit within time limit (\"{}\"):\n    {}", DurationText(timeout_), Command()));
  }
  if (code && *code != ExitCodeOK) {
    return NewError(fmt::format(
        "command exited with a non-zero exit status:\n\n    {}\n\nPlease ensure the command exits with a zero (0) "
        "exit status to indicate success",
        Command()));
  }
  return {};
}

bool Child::running() {
  if (exitCh_ && (exitCh_->TryReceive() || exitCh_->Closed())) return false;
  // A reaped process's ID may already belong to another process.
  if (ended_ && ended_->Closed()) return false;
  return cmd_.has_value();
}

Error Child::signal(int s) {
  if (!running()) return {};
  if (s < 0 || s >= NSIG) return NewError(fmt::format("bad signal: {}", s));
  if (s == signals::SIGNULL) return {};
  const int pid = setpgid_ ? -*cmd_ : *cmd_;
  return processes_->Kill(pid, s);
}

SteadyClock::time_point Child::randomSplay() {
  if (splay_ == Duration::zero()) return SteadyClock::now();
  const Duration offset = randomOffset(splay_);
  log(fmt::format("[DEBUG] (child) waiting {:.2f}s for random splay", std::chrono::duration<double>(offset).count()));
  return SteadyClock::now() + offset;
}

void Child::kill(bool immediately) {
  if (!running()) {
    log("[DEBUG] (child) Kill() called but process dead; not waiting for splay.");
    return;
  }
  if (immediately) {
    log("[DEBUG] (child) Kill() called but performing immediate shutdown; not waiting for splay.");
  } else {
    (void)stopCh_->ReceiveUntil(randomSplay());
  }
  // On every way out: the forced kill unless the child was seen to end (signal sends nothing
  // then), and the process is forgotten.
  struct Finally {
    Child& c;
    ~Finally() {
      (void)c.signal(SIGKILL);
      c.cmd_.reset();
    }
  } finally{*this};
  if (!killSignal_) return;
  if (Error err = signal(*killSignal_)) {
    log(fmt::format("[ERR] (child) Kill failed: {}", err.Text()));
    return;
  }
  // The waiter's end broadcast stands for a watcher of its own: only one thread may wait for
  // a process.
  auto waker = std::make_shared<platform::sync::Waker>();
  ended_->Watch(waker);
  stopCh_->Watch(waker);
  (void)platform::sync::Select(
      *waker, SteadyClock::now() + killTimeout_, [&] { return ended_->Closed(); }, [&] { return stopCh_->Closed(); });
}

void Child::internalStop(bool immediately) {
  log("[INFO] (child) stopping process");
  std::unique_lock lock(mutex_);
  std::unique_lock stopLock(stopLock_);
  if (stopped_) {
    log("[WARN] (child) already stopped");
    return;
  }
  kill(immediately);
  stopCh_->Close();
  stopped_ = true;
}

}  // namespace qel::child
