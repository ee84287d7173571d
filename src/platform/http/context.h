#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/error.h"

namespace platform::http {

using Duration = std::chrono::nanoseconds;
using SteadyClock = std::chrono::steady_clock;

// The error of a context cancelled by its cancel function ("context canceled") and of one whose
// deadline has passed ("context deadline exceeded"). Compare with Is().
const Error& ErrCanceled();
const Error& ErrDeadlineExceeded();

// A cancellation context: it is done once it was cancelled (itself or through its parent) or
// its deadline has passed. Copies share one state; safe for concurrent use. The background
// context is never done and has no deadline.
class Context {
 public:
  struct State;

  // A context that is never cancelled and has no deadline (a default-constructed one is the same).
  static Context Background();
  Context();

  // ErrCanceled(), ErrDeadlineExceeded(), or no error while the context is live.
  Error Err() const;
  bool Done() const { return static_cast<bool>(Err()); }
  // The earliest deadline of this context and its parents, if any.
  std::optional<SteadyClock::time_point> Deadline() const;

  // Waits until the context is done or until the given time, whichever comes first; returns Err().
  Error WaitUntil(SteadyClock::time_point until) const;

  // Runs fn (once, on the cancelling thread) when the context is cancelled; runs it at once when
  // it is already cancelled. Reaching the deadline does not call fn: who waits on a context
  // bounds the wait by Deadline(). Destroying the returned object unregisters fn.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept;
    Subscription& operator=(Subscription&&) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

   private:
    friend class Context;
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
  };
  [[nodiscard]] Subscription OnCancel(std::function<void()> fn) const;

 private:
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  friend std::pair<Context, std::function<void()>> WithCancel(const Context& parent);
  friend std::pair<Context, std::function<void()>> WithDeadline(const Context& parent,
                                                                SteadyClock::time_point deadline);

  std::shared_ptr<State> state_;  // null for the background context
};

// A child of parent with its own cancel function; cancelling the parent cancels the child.
// Calling the function again does nothing.
std::pair<Context, std::function<void()>> WithCancel(const Context& parent);
// As WithCancel, and done at deadline (or at the parent's earlier deadline).
std::pair<Context, std::function<void()>> WithDeadline(const Context& parent, SteadyClock::time_point deadline);
std::pair<Context, std::function<void()>> WithTimeout(const Context& parent, Duration timeout);

}  // namespace platform::http
