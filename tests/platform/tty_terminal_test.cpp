// The real terminal under a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/term/terminal.h"

namespace platform::term {
namespace {

// Owns both ends of a pseudo-terminal: the slave is handed to the code under test, and the master
// plays the user's side. Each test declares it before the terminal, so the slave is still open
// when the terminal is destroyed and restores the mode.
struct Pty {
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow.
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    close(master);
    close(slave);
  }
  termios mode() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;
};

// Compares the four flag words only; control characters and line speeds are left out.
bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

const os::MapEnvironment kEnv({"TERM=xterm"});

TEST(TtyTerminal, RawModeIsEnteredAndGivenBack) {
  Pty pty;
  const termios before = pty.mode();
  auto term = OpenTerminal(kEnv, pty.slave, pty.slave);
  ASSERT_TRUE(term) << term.error().Text();
  // EnterRaw returns an error, so false means success.
  ASSERT_FALSE((*term)->EnterRaw());
  const termios raw = pty.mode();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_NE(raw.c_oflag & OPOST, 0u) << "line feeds still return the carriage";
  (*term)->Restore();
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(TtyTerminal, DestroyingARawTerminalRestores) {
  Pty pty;
  const termios before = pty.mode();
  {
    auto term = OpenTerminal(kEnv, pty.slave, pty.slave);
    ASSERT_TRUE(term);
    ASSERT_FALSE((*term)->EnterRaw());
  }
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(TtyTerminal, ReadsBytesAndWrites) {
  Pty pty;
  auto term = OpenTerminal(kEnv, pty.slave, pty.slave);
  ASSERT_TRUE(term);
  ASSERT_FALSE((*term)->EnterRaw());
  ASSERT_EQ(write(pty.master, "\x03q", 2), 2);
  auto a = (*term)->ReadByte();
  auto b = (*term)->ReadByte();
  // Each result has two layers: the read may fail, and a successful read may still hold no byte.
  // Both are checked before the double dereference.
  ASSERT_TRUE(a && *a && b && *b);
  EXPECT_EQ(**a, '\x03') << "Ctrl-C arrives as a byte, not as a signal";
  EXPECT_EQ(**b, 'q');
  (*term)->Write("hi\n");
  char buf[8] = {};
  // Three bytes were written but four arrive, because output processing stays on in raw mode and
  // turns \n into \r\n.
  EXPECT_EQ(read(pty.master, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "hi\r\n");
}

TEST(TtyTerminal, StylesFollowTheEnvironment) {
  Pty pty;
  struct Case {
    std::vector<std::string> env;
    bool want;
  };
  const Case cases[] = {{{"TERM=xterm"}, true},
                        {{"TERM=dumb"}, false},
                        {{"TERM=xterm", "NO_COLOR=1"}, false},
                        {{"TERM=xterm", "NO_COLOR="}, true}};
  for (const auto& c : cases) {
    auto term = OpenTerminal(os::MapEnvironment(c.env), pty.slave, pty.slave);
    ASSERT_TRUE(term);
    EXPECT_EQ((*term)->Styled(), c.want) << c.env.back();
  }
}

TEST(TtyTerminal, NotATerminalFailsAtOnce) {
  // A pipe gives valid descriptors that are not terminals.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto term = OpenTerminal(kEnv, fds[0], fds[1]);
  close(fds[0]);
  close(fds[1]);
  ASSERT_FALSE(term);
  EXPECT_EQ(term.error().Text(), "standard input is not a terminal");
}

// A volatile sig_atomic_t is a type that a signal handler may portably write while the test reads
// it.
volatile sig_atomic_t gHangups = 0;
void countHangup(int) { gHangups = gHangups + 1; }

TEST(TtyTerminal, ASignalWhileRawRestoresAndTakesItsFormerAction) {
  Pty pty;
  const termios before = pty.mode();
  struct sigaction counting {
  }, old{};
  counting.sa_handler = countHangup;
  sigemptyset(&counting.sa_mask);
  // The counting handler goes in before the terminal is opened, so it is the former action that
  // the signal must reach.
  ASSERT_EQ(sigaction(SIGHUP, &counting, &old), 0);
  auto term = OpenTerminal(kEnv, pty.slave, pty.slave);
  ASSERT_TRUE(term);
  ASSERT_FALSE((*term)->EnterRaw());
  gHangups = 0;
  // For the calling thread, raise returns only after the handler has run, so the count and the
  // mode can be checked at once.
  raise(SIGHUP);
  EXPECT_EQ(gHangups, 1) << "the former handler ran";
  EXPECT_TRUE(sameMode(pty.mode(), before));
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, countHangup);
  // The terminal goes first, so that nothing it does while being destroyed can come after the old
  // SIGHUP action is put back.
  term->reset();
  sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace platform::term
