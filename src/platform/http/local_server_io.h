#pragma once

// The pieces of LocalServer that sit on the HTTP library: a connection stream bounded by one
// deadline, a server that serves each connection through it, and the connection threads.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::http::local {

using SteadyClock = std::chrono::steady_clock;

// One connection's bytes, every read and write bounded by the same deadline. Reads also end
// once stopFd becomes readable, so a request still arriving cannot hold up a shutdown.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(int sock, int stopFd, SteadyClock::time_point deadline)
      : sock_(sock), stopFd_(stopFd), deadline_(deadline) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  // Waits until the socket is ready for events; false at the deadline, on a stop (when
  // reading) or on an error of poll.
  bool waitFor(short events, bool reading) const;

  int sock_;
  int stopFd_;
  SteadyClock::time_point deadline_;
  // The library reads a request line by line, byte by byte; this saves a system call per byte.
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The library's server with each connection served through a DeadlineStream: one request per
// connection, its whole exchange bounded by the deadline.
class DeadlineServer final : public httplib::Server {
 public:
  explicit DeadlineServer(std::chrono::milliseconds deadline);
  ~DeadlineServer() override;
  DeadlineServer(const DeadlineServer&) = delete;
  DeadlineServer& operator=(const DeadlineServer&) = delete;

  // Whether the stop signal could be set up.
  bool Usable() const { return stopFd_ >= 0; }
  // Ends every connection still sending its request; answers being written go on.
  void DropArriving();

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::chrono::milliseconds deadline_;
  int stopFd_ = -1;
};

// Runs each queued connection on a thread, starting threads as they are needed up to a limit;
// beyond it connections wait for a free thread. Shutdown runs what is queued and joins.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void work();

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace platform::http::local
