/*
 * Runs a child process with its output streams on pipes, collects them under a time limit, and
 * supplies the temporary directories such runs use. QelSandbox::Run packs its stored environment
 * and working directory into ProcessOptions for RunProcess, which forks, feeds the input, drains
 * the outputs and reaps the child. Home and work lie under one TempDir and share its lifetime.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel::testing {

namespace {

// The pointers lead into items, which must outlive the result unchanged; execve finds the end of
// the array by the closing null.
std::vector<char*> cStrings(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProcessResult RunProcess(const std::string& binary, const ProcessOptions& options) {
  int outPipe[2], errPipe[2], inPipe[2];
  // Close-on-exec drops the child's original pipe ends at execve, while the dup2 copies stay open.
  // Otherwise the child would hold a write end of its own standard input and never see it end.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envp = options.env;
  // Built before the fork so that the child need not allocate: in a test with several threads,
  // another one may hold the heap lock at that moment.
  auto cargv = cStrings(argv);
  auto cenvp = cStrings(envp);

  pid_t pid = fork();
  if (pid == 0) {
    // Status 126 means the directory change failed, 127 that execve failed. _exit skips the exit
    // handlers and stdio buffers copied from the test process.
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    if (options.stdinData) {
      dup2(inPipe[0], 0);
    } else {
      int devnull = open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execve(binary.c_str(), cargv.data(), cenvp.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads could not reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  if (options.stdinData) {
    // Small inputs fit into the pipe; the child reads them when it wants.
    std::size_t off = 0;
    const std::string& data = *options.stdinData;
    while (off < data.size()) {
      ssize_t n = write(inPipe[1], data.data() + off, data.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
  }
  // This gives the child end of input; with an empty stdinData it sees that at once.
  close(inPipe[1]);

  ProcessResult result;
  setNonBlocking(outPipe[0]);
  setNonBlocking(errPipe[0]);
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // The loop ends when both streams are closed, not when the child exits, so a grandchild holding
  // one open can delay it until the deadline.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      // The killed child is still reaped below, so a timed-out run normally reports 137 (128 + 9)
      // and keeps the output read so far.
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.status = 128 + WTERMSIG(wstatus);
  }
  return result;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qel-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp replaces the X characters in place and so needs a writable buffer. On failure path_
  // stays empty, and the destructor then does nothing.
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "keeping %s for inspection\n", path_.c_str());
    return;
  }
  // With an error code, remove_all reports a failed removal without throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& contents) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
  return p.string();
}

QelSandbox::QelSandbox() {
  home_ = root_.path() + "/home";
  work_ = root_.path() + "/work";
  std::filesystem::create_directories(home_);
  std::filesystem::create_directories(work_);
  env_ = {"HOME=" + home_, "PATH=/usr/local/bin:/usr/bin:/bin"};
}

ProcessResult QelSandbox::Run(std::vector<std::string> args, std::vector<std::string> extraEnv,
                              std::optional<std::string> stdinData) const {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = env_;
  // Extras are appended, not merged: a name already in env_ reaches the child twice.
  options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
  options.workDir = work_;
  options.stdinData = std::move(stdinData);
  return RunProcess(QEL_BINARY, options);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace qel::testing
