/*
 * Implements cancellation as a tree of shared states, each guarded by its own mutex. A child
 * registers a callback with its parent through OnCancel, so cancelling a parent runs down to its
 * children, while waiters are woken through the condition variable. Callbacks run, and parent
 * registrations are released, with no state's lock held, which keeps one state's mutex from being
 * taken inside another's. A passed deadline triggers nothing: it is noticed when someone asks or
 * when a bounded wait ends.
 */
#include "platform/http/context.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform::http {

const Error& ErrCanceled() {
  static const Error err = NewError("context canceled");
  return err;
}

const Error& ErrDeadlineExceeded() {
  static const Error err = NewError("context deadline exceeded");
  return err;
}

struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  Error err;
  std::optional<SteadyClock::time_point> deadline;
  std::map<std::uint64_t, std::function<void()>> callbacks;
  // Starts at 1 because a Subscription uses id 0 for "nothing registered".
  std::uint64_t nextId = 1;
  Subscription parentSubscription;

  // The caller must hold mu. Expiry is worked out on each call and not stored in err; a recorded
  // cancellation is reported ahead of it.
  Error errLocked() const {
    if (err) return err;
    if (deadline && SteadyClock::now() >= *deadline) return ErrDeadlineExceeded();
    return {};
  }

  void cancel(const Error& cause) {
    std::map<std::uint64_t, std::function<void()>> toRun;
    // Declared outside the locked block so that its destructor, which locks the parent's mutex,
    // runs after mu is released.
    Subscription fromParent;
    {
      std::lock_guard lock(mu);
      if (err) return;
      err = cause;
      toRun.swap(callbacks);
      fromParent = std::move(parentSubscription);
    }
    cv.notify_all();
    for (auto& [id, fn] : toRun) fn();
  }
};

Context::Context() = default;

Context Context::Background() { return Context(); }

Error Context::Err() const {
  if (!state_) return {};
  std::lock_guard lock(state_->mu);
  return state_->errLocked();
}

std::optional<SteadyClock::time_point> Context::Deadline() const {
  if (!state_) return std::nullopt;
  return state_->deadline;  // fixed at creation
}

Error Context::WaitUntil(SteadyClock::time_point until) const {
  if (!state_) {
    std::this_thread::sleep_until(until);
    return {};
  }
  std::unique_lock lock(state_->mu);
  // With until 5 s away and the deadline 2 s away, the wait ends after 2 s and errLocked() reports
  // the expiry.
  auto limit = state_->deadline ? std::min(until, *state_->deadline) : until;
  state_->cv.wait_until(lock, limit, [&] { return static_cast<bool>(state_->err); });
  return state_->errLocked();
}

Context::Subscription::Subscription(Subscription&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

Context::Subscription& Context::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // Takes over the current registration and unregisters it on leaving this block.
    Subscription old(std::move(*this));
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

// Does not wait for a running callback: once cancel() has swapped the map out, the erase finds
// nothing and fn may still run afterwards.
Context::Subscription::~Subscription() {
  if (id_ == 0) return;
  if (auto state = state_.lock()) {
    std::lock_guard lock(state->mu);
    state->callbacks.erase(id_);
  }
}

Context::Subscription Context::OnCancel(std::function<void()> fn) const {
  Subscription sub;
  if (!state_) return sub;
  {
    // Testing err and registering under one lock means a concurrent cancel() either finds fn in
    // the map or is seen here.
    std::lock_guard lock(state_->mu);
    if (!state_->err) {
      sub.state_ = state_;
      sub.id_ = state_->nextId++;
      state_->callbacks.emplace(sub.id_, std::move(fn));
      return sub;
    }
  }
  fn();
  return sub;
}

namespace {

// A new state under parent: the earlier deadline wins and cancelling the parent cancels it.
std::shared_ptr<Context::State> childState(const Context& parent, std::optional<SteadyClock::time_point> deadline) {
  auto state = std::make_shared<Context::State>();
  auto parentDeadline = parent.Deadline();
  if (parentDeadline && (!deadline || *parentDeadline < *deadline)) deadline = parentDeadline;
  // Set before the state is shared with the parent's callback, and not changed later, so
  // Deadline() can read it without the lock.
  state->deadline = deadline;
  // Only a weak reference: the parent must not keep its children alive.
  std::weak_ptr<Context::State> weak = state;
  auto sub = parent.OnCancel([weak] {
    if (auto child = weak.lock()) child->cancel(ErrCanceled());
  });
  std::lock_guard lock(state->mu);
  // The parent may have cancelled this state already; cancel() does its work only once and would
  // not release a subscription stored after it.
  if (!state->err) state->parentSubscription = std::move(sub);
  return state;
}

}  // namespace

std::pair<Context, std::function<void()>> WithCancel(const Context& parent) {
  auto state = childState(parent, std::nullopt);
  return {Context(state), [state] { state->cancel(ErrCanceled()); }};
}

std::pair<Context, std::function<void()>> WithDeadline(const Context& parent, SteadyClock::time_point deadline) {
  auto state = childState(parent, deadline);
  return {Context(state), [state] { state->cancel(ErrCanceled()); }};
}

std::pair<Context, std::function<void()>> WithTimeout(const Context& parent, Duration timeout) {
  return WithDeadline(parent, SteadyClock::now() + timeout);
}

}  // namespace platform::http
