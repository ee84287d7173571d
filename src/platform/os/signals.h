#pragma once

#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/sync/channel.h"

namespace platform::os {

// Delivers signals into a queue instead of letting them take their usual action. While a
// notification is active, each arriving signal of its set is offered to its queue (and to the
// queues of every other active notification that asked for it); a full queue drops it. When
// the last notification for a signal stops, the signal gets back the handling it had before the
// first one started. Stopping happens at the latest when the object is destroyed, so holding
// it in a scope gives the signals back on every way out of that scope.
class SignalNotification {
 public:
  // Starts delivering signals (for example SIGINT, SIGTERM) into queue.
  static Result<std::unique_ptr<SignalNotification>> Start(std::shared_ptr<sync::Channel<int>> queue,
                                                           std::vector<int> signals);

  ~SignalNotification();
  SignalNotification(const SignalNotification&) = delete;
  SignalNotification& operator=(const SignalNotification&) = delete;

  // Stops delivering; calling it again does nothing.
  void Stop();

 private:
  explicit SignalNotification(std::uint64_t id) : id_(id) {}
  std::uint64_t id_;
  bool stopped_ = false;
};

}  // namespace platform::os
