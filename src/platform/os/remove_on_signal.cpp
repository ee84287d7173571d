#include "platform/os/remove_on_signal.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform::os {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler may only do async-signal-safe work, so the paths it removes live in fixed
// buffers, published by an atomic state, and the handler takes no lock.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 16;
Slot slots[kSlots];

// The handling each signal had before the first guard. Written only while the handler is not
// installed for that signal and never cleared, so the handler always finds a sound entry.
struct sigaction previous[kSignals.size()];
bool installed[kSignals.size()] = {};

std::mutex lifecycle;  // serialises installing and restoring the handlers
int holders = 0;

bool isHandler(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) != 0 || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

int indexOf(int signo) {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signo) return static_cast<int>(i);
  }
  return -1;
}

extern "C" void onTerminatingSignal(int signo, siginfo_t* info, void* context) {
  const int saved = errno;
  const int i = indexOf(signo);
  if (i < 0) return;
  const struct sigaction& prev = previous[i];
  if (isHandler(prev)) {
    // The process goes on running: whoever handles the signal decides, and the writer cleans up.
    if ((prev.sa_flags & SA_SIGINFO) != 0) {
      prev.sa_sigaction(signo, info, context);
    } else {
      prev.sa_handler(signo);
    }
    errno = saved;
    return;
  }
  for (Slot& s : slots) {
    if (s.state.load(std::memory_order_acquire) == kArmed) ::unlink(s.path);
  }
  // Back to the default action; the signal is blocked while this runs, so raising it again
  // ends the process as soon as the handler returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signo, &dfl, nullptr);
  ::raise(signo);
  errno = saved;
}

void install() {
  struct sigaction action {};
  action.sa_sigaction = onTerminatingSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signo : kSignals) sigaddset(&action.sa_mask, signo);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
    // An ignored signal ends nothing, so it is left alone.
    if (!isHandler(current) && current.sa_handler == SIG_IGN) continue;
    previous[i] = current;
    installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void restore() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (!installed[i]) continue;
    installed[i] = false;
    struct sigaction current {};
    // Someone who took the signal over since keeps it; they hand ours back when done, and it then
    // behaves as the previous handling did.
    if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 || current.sa_sigaction != onTerminatingSignal) continue;
    ::sigaction(kSignals[i], &previous[i], nullptr);
  }
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slot_ = i;
    break;
  }
  if (slot_ < 0) return;
  {
    std::lock_guard lock(lifecycle);
    if (holders++ == 0) install();
  }
  slots[slot_].state.store(kArmed, std::memory_order_release);
}

void RemoveOnSignal::Release() {
  if (released_ || slot_ < 0) return;
  released_ = true;
  slots[slot_].state.store(kFilling, std::memory_order_release);
  {
    std::lock_guard lock(lifecycle);
    if (--holders == 0) restore();
  }
  slots[slot_].state.store(kFree, std::memory_order_release);
}

}  // namespace platform::os
