#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform::sync {

using SteadyClock = std::chrono::steady_clock;

// A wake-up shared by several channels, so that one thread can wait for the first of them to
// receive something (see Select). Every delivery into a watched channel bumps its generation.
class Waker {
 public:
  std::uint64_t Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }

  void Notify() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
    }
    cv_.notify_all();
  }

  // Waits until the generation differs from seen or until deadline; returns false on the deadline.
  bool WaitUntil(std::uint64_t seen, SteadyClock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_until(lock, deadline, [&] { return generation_ != seen; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::uint64_t generation_ = 0;
};

// A bounded first-in first-out queue between threads. A capacity of zero is taken as one.
// Closing makes every later send fail and lets receivers drain what is left. Safe for
// concurrent use by any number of senders and receivers.
template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity = 1) : capacity_(capacity == 0 ? 1 : capacity) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Queues value unless the channel is full or closed; never blocks.
  bool TrySend(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(value));
    }
    delivered();
    return true;
  }

  // Queues value, waiting while the channel is full; false when it is or becomes closed.
  bool Send(T value) {
    {
      std::unique_lock lock(mutex_);
      notFull_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
      if (closed_) return false;
      items_.push_back(std::move(value));
    }
    delivered();
    return true;
  }

  // The oldest value, if one is queued; never blocks.
  std::optional<T> TryReceive() {
    std::lock_guard lock(mutex_);
    return popLocked();
  }

  // The oldest value, waiting for one; nothing once the channel is closed and drained.
  std::optional<T> Receive() { return ReceiveUntil(SteadyClock::time_point::max()); }

  // As Receive, but gives up at deadline.
  std::optional<T> ReceiveUntil(SteadyClock::time_point deadline) {
    std::unique_lock lock(mutex_);
    notEmpty_.wait_until(lock, deadline, [&] { return closed_ || !items_.empty(); });
    return popLocked();
  }

  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
    notifyWatchers();
  }

  bool Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  // Notifies waker on every later delivery and on Close, for as long as the waker lives.
  void Watch(const std::shared_ptr<Waker>& waker) {
    std::lock_guard lock(mutex_);
    watchers_.push_back(waker);
  }

 private:
  std::optional<T> popLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> out(std::move(items_.front()));
    items_.pop_front();
    notFull_.notify_one();
    return out;
  }

  void delivered() {
    notEmpty_.notify_one();
    notifyWatchers();
  }

  void notifyWatchers() {
    std::vector<std::shared_ptr<Waker>> live;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(watchers_, [](const std::weak_ptr<Waker>& w) { return w.expired(); });
      for (const auto& w : watchers_) {
        if (auto strong = w.lock()) live.push_back(std::move(strong));
      }
    }
    // Outside the channel's lock, so a waker's waiter may touch this channel at once.
    for (const auto& w : live) w->Notify();
  }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<T> items_;
  bool closed_ = false;
  std::vector<std::weak_ptr<Waker>> watchers_;
};

// Waits until one of the attempts succeeds or the deadline passes. Each attempt is a callable
// returning true when it took something (typically a TryReceive on a channel watched by waker).
// Attempts are tried in order, so an earlier one wins when several are ready. Returns the index
// of the attempt that succeeded, or nothing at the deadline.
template <class... Attempts>
std::optional<std::size_t> Select(const Waker& waker, SteadyClock::time_point deadline, Attempts&&... attempts) {
  while (true) {
    const std::uint64_t seen = waker.Generation();
    std::size_t index = 0;
    std::optional<std::size_t> won;
    // Short-circuits at the first attempt that succeeds.
    (void)((attempts() ? (won = index, true) : (++index, false)) || ...);
    if (won) return won;
    if (!waker.WaitUntil(seen, deadline)) {
      // A delivery may have raced with the deadline; one last look keeps it from being lost.
      index = 0;
      (void)((attempts() ? (won = index, true) : (++index, false)) || ...);
      return won;
    }
  }
}

}  // namespace platform::sync
