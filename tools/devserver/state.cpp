#include "devserver/state.h"

#include "devserver/reply.h"
#include "devserver/state_file.h"
#include "platform/os/file.h"

namespace devserver {

State::State(const Options& options, Store store) : options_(options), store_(std::move(store)) {}

platform::Error State::Persist() {
  std::unique_lock lock(mutex_);
  return writeStateFile();
}

platform::Error State::writeStateFile() const {
  if (options_.stateFile.empty()) return {};
  // The state holds secret values in clear, so only the owner may read it.
  return platform::os::WriteFileAtomic(options_.stateFile, SerializeStore(store_), {0600, true});
}

void State::persistLocked(Reply& reply) const {
  if (auto err = writeStateFile()) reply = RpcError(500, Code::Internal, "cannot write the state file: " + err.Text());
}

}  // namespace devserver
