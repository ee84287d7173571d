#pragma once

#include <string>

namespace platform::os {

// Removes a file if SIGINT, SIGTERM or SIGHUP ends the process while the guard is held, so an
// interrupted write leaves no half-made file behind (a temporary file holding secrets, say).
//
// Only a signal that would end the process removes the file: one that takes its default action
// is passed on after the removal and still ends the process; one that is ignored stays ignored;
// one that has a handler goes to that handler, and the file is left to the code that goes on
// running. The signals get back their previous handling when the last guard is released.
// Guards may be held on several threads at once; when too many are held, a further one does
// nothing.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& path);
  ~RemoveOnSignal() { Release(); }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

  // Stops guarding the file (it is not removed); calling it again does nothing.
  void Release();

 private:
  int slot_ = -1;
  bool released_ = false;
};

}  // namespace platform::os
