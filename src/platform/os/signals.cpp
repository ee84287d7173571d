/*
 * Turns asynchronous signals into items on ordinary queues. The handler writes one byte per signal
 * into a shared pipe, and a single relay thread reads the bytes and offers each number to the
 * subscriptions that list it. Start records a subscription before it installs handlers; the Stop
 * that leaves no subscription also ends the relay thread. Handlers are counted per signal, so
 * overlapping notifications share one installation.
 */
#include "platform/os/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/os/errno_text.h"

namespace platform::os {

namespace {

// A signal handler may only do async-signal-safe work, so it writes the signal number into a
// pipe and a relay thread hands it on to the queues.
int pipeFds[2] = {-1, -1};

// Signal numbers start at 1, so a zero byte in the pipe cannot be mistaken for a signal.
constexpr unsigned char kStopRelay = 0;

// May interrupt code that is about to read errno, so the value is put back after the write. The
// pipe is non-blocking: when it is full the byte is dropped instead of hanging the interrupted
// thread.
extern "C" void onSignal(int signo) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

struct Subscription {
  std::shared_ptr<sync::Channel<int>> queue;
  std::vector<int> signals;
};

struct Registry {
  // Serialises Start and Stop, which install handlers and start or join the relay thread.
  std::mutex lifecycle;
  // Guards the subscriptions, which the relay thread reads.
  std::mutex subscriptions;
  std::map<std::uint64_t, Subscription> active;
  std::map<int, int> useCount;
  std::map<int, struct sigaction> previous;
  std::uint64_t nextId = 1;
  std::thread relay;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: handlers may outlive static teardown
  return *r;
}

// Opened once and kept for later rounds. O_NONBLOCK matters to the readers too: their loops end
// when read finds nothing left.
Error openPipe() {
  if (pipeFds[0] >= 0) return {};
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return NewError(fmt::format("signal notification: pipe: {}", ErrnoText(errno)));
  }
  return {};
}

void drainPipe() {
  unsigned char buf[64];
  while (::read(pipeFds[0], buf, sizeof buf) > 0) {
  }
}

void deliver(int signo) {
  Registry& r = registry();
  std::lock_guard lock(r.subscriptions);
  for (auto& [id, sub] : r.active) {
    if (std::find(sub.signals.begin(), sub.signals.end(), signo) != sub.signals.end()) {
      sub.queue->TrySend(signo);
    }
  }
}

void relayLoop() {
  while (true) {
    struct pollfd p {
      pipeFds[0], POLLIN, 0
    };
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
    unsigned char buf[64];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == kStopRelay) return;
        deliver(buf[i]);
      }
    }
  }
}

// Two notifications for SIGINT take the count from 0 to 2, but only the first call reaches
// sigaction, so previous keeps the handling from before and not onSignal itself. A failed call
// takes its count back.
Error install(Registry& r, int signo) {
  if (r.useCount[signo]++ > 0) return {};
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction old {};
  if (::sigaction(signo, &action, &old) != 0) {
    r.useCount[signo]--;
    return NewError(fmt::format("signal notification: signal {}: {}", signo, ErrnoText(errno)));
  }
  r.previous[signo] = old;
  return {};
}

void release(Registry& r, int signo) {
  if (--r.useCount[signo] > 0) return;
  ::sigaction(signo, &r.previous[signo], nullptr);
  r.useCount.erase(signo);
  r.previous.erase(signo);
}

}  // namespace

Result<std::unique_ptr<SignalNotification>> SignalNotification::Start(std::shared_ptr<sync::Channel<int>> queue,
                                                                      std::vector<int> signals) {
  Registry& r = registry();
  std::lock_guard life(r.lifecycle);
  if (auto err = openPipe()) return Fail(err);
  if (!r.relay.joinable()) {
    // Bytes left from an earlier round would reach the new queues as stale signals.
    drainPipe();
    r.relay = std::thread(relayLoop);
  }
  std::uint64_t id = 0;
  {
    // Registered before the handlers go in, so a signal that arrives right after install already
    // finds its queue.
    std::lock_guard lock(r.subscriptions);
    id = r.nextId++;
    r.active[id] = Subscription{std::move(queue), signals};
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (auto err = install(r, signals[i])) {
      for (std::size_t k = 0; k < i; ++k) release(r, signals[k]);
      std::lock_guard lock(r.subscriptions);
      r.active.erase(id);
      return Fail(err);
    }
  }
  return std::unique_ptr<SignalNotification>(new SignalNotification(id));
}

SignalNotification::~SignalNotification() { Stop(); }

void SignalNotification::Stop() {
  if (stopped_) return;
  stopped_ = true;
  Registry& r = registry();
  std::lock_guard life(r.lifecycle);
  bool last = false;
  {
    std::lock_guard lock(r.subscriptions);
    auto it = r.active.find(id_);
    if (it == r.active.end()) return;
    for (int signo : it->second.signals) release(r, signo);
    r.active.erase(it);
    last = r.active.empty();
  }
  // The subscriptions lock is free by now: the relay may be waiting for it in deliver, and joining
  // it with the lock held would deadlock.
  if (last && r.relay.joinable()) {
    const unsigned char stop = kStopRelay;
    while (::write(pipeFds[1], &stop, 1) < 0 && errno == EINTR) {
    }
    r.relay.join();
  }
}

}  // namespace platform::os
