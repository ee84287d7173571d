// The real terminal: termios raw mode, restored also when a terminating signal arrives.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/os/errno_text.h"
#include "platform/term/terminal.h"

namespace platform::term {

namespace {

constexpr std::array<int, 3> kRestoringSignals{SIGINT, SIGTERM, SIGHUP};

// What a signal handler needs to give the terminal back; only one terminal is raw at a time.
struct RawState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  std::array<struct sigaction, kRestoringSignals.size()> previous{};
};
RawState gRaw;

void restoreOnSignal(int sig) {
  if (gRaw.active) tcsetattr(gRaw.fd, TCSANOW, &gRaw.saved);
  gRaw.active = 0;
  for (size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (kRestoringSignals[i] == sig) sigaction(sig, &gRaw.previous[i], nullptr);
  }
  // Delivered once this handler returns, with the action the signal had before.
  raise(sig);
}

bool stylesAllowed(const os::Environment& env) { return env.Get("NO_COLOR").empty() && env.Get("TERM") != "dumb"; }

class TtyTerminal final : public Terminal {
 public:
  TtyTerminal(int inFd, int outFd, bool styled) : in_(inFd), out_(outFd), styled_(styled) {}
  ~TtyTerminal() override { Restore(); }

  Error EnterRaw() override {
    if (gRaw.active) return {};
    termios mode{};
    if (tcgetattr(in_, &mode) != 0) return NewError("cannot read the terminal mode: " + os::ErrnoText(errno));
    gRaw.fd = in_;
    gRaw.saved = mode;
    struct sigaction action {};
    action.sa_handler = restoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kRestoringSignals.size(); ++i) sigaction(kRestoringSignals[i], &action, &gRaw.previous[i]);
    gRaw.active = 1;
    // Output processing stays on, so line feeds still return the carriage.
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | BRKINT | INPCK | ISTRIP);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(in_, TCSAFLUSH, &mode) != 0) {
      Error err = NewError("cannot set the terminal mode: " + os::ErrnoText(errno));
      Restore();
      return err;
    }
    return {};
  }

  void Restore() override {
    if (!gRaw.active) return;
    tcsetattr(gRaw.fd, TCSANOW, &gRaw.saved);
    gRaw.active = 0;
    for (size_t i = 0; i < kRestoringSignals.size(); ++i) sigaction(kRestoringSignals[i], &gRaw.previous[i], nullptr);
  }

  Result<std::optional<char>> ReadByte() override {
    char c = 0;
    for (;;) {
      ssize_t n = read(in_, &c, 1);
      if (n == 1) return c;
      if (n == 0) return std::optional<char>();
      if (errno == EINTR) continue;
      // A hung-up terminal reads as an error; to the prompt it is the end of its input.
      if (errno == EIO) return std::optional<char>();
      return Fail(NewError("cannot read from the terminal: " + os::ErrnoText(errno)));
    }
  }

  void Write(std::string_view text) override {
    while (!text.empty()) {
      ssize_t n = write(out_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<size_t>(n));
    }
  }

  bool Styled() const override { return styled_; }

  std::size_t Width() const override {
    winsize size{};
    if (ioctl(out_, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

 private:
  int in_;
  int out_;
  bool styled_;
};

}  // namespace

Result<std::unique_ptr<Terminal>> OpenTerminal(const os::Environment& env, int inFd, int outFd) {
  if (!isatty(inFd)) return Fail(NewError("standard input is not a terminal"));
  return std::make_unique<TtyTerminal>(inFd, outFd, stylesAllowed(env) && isatty(outFd));
}

}  // namespace platform::term
