#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>

#include "devserver/options.h"
#include "devserver/reply.h"
#include "devserver/store.h"
#include "platform/error.h"

namespace devserver {

// The platform's data behind a reader/writer lock, with the state file kept in step: every
// successful change is written out (atomically) before its answer leaves the server.
class State {
 public:
  State(const Options& options, Store store);

  Time Now() const { return options_.clock(); }
  const Options& options() const { return options_; }

  // Runs f with shared access to the store and returns its result.
  template <class F>
  auto Read(F&& f) const {
    std::shared_lock lock(mutex_);
    return f(static_cast<const Store&>(store_));
  }

  // Runs f with exclusive access; f returns a Reply, and a 2xx answer means that the store changed
  // and is persisted. A failed write of the state file turns the answer into a 500.
  template <class F>
  auto Write(F&& f) {
    std::unique_lock lock(mutex_);
    auto reply = f(store_);
    if (reply.status / 100 == 2) persistLocked(reply);
    return reply;
  }

  // Writes the state file now (used at start).
  platform::Error Persist();

 private:
  void persistLocked(Reply& reply) const;
  platform::Error writeStateFile() const;

  const Options& options_;
  mutable std::shared_mutex mutex_;
  Store store_;
};

}  // namespace devserver
