#pragma once

// One connection of LocalServer on its socket: every read and write bounded by one deadline.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string_view>

namespace platform::http::local {

using SteadyClock = std::chrono::steady_clock;

// Owns the connected socket (non-blocking) and closes it. Reads also end once stopFd becomes
// readable, so a request still arriving cannot hold up a shutdown; writes go on until the
// deadline, so an answer under way is finished.
class Connection {
 public:
  Connection(int sock, int stopFd, SteadyClock::time_point deadline)
      : sock_(sock), stopFd_(stopFd), deadline_(deadline) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads what has arrived, at most size bytes: the count, 0 when the client has finished
  // sending, -1 at the deadline, on a stop or on an error.
  ssize_t Read(char* buffer, std::size_t size);
  // Sends all of data; false at the deadline or on an error.
  bool WriteAll(std::string_view data);

 private:
  // Waits until the socket is ready for events; false at the deadline, on a stop (when
  // stoppable) or on an error of poll.
  bool waitFor(short events, bool stoppable) const;

  int sock_;
  int stopFd_;
  SteadyClock::time_point deadline_;
};

}  // namespace platform::http::local
