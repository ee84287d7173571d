/*
 * Pins the signal table exactly, name by name and number by number, and checks that the lists
 * derived from it have the same size and that the names are sorted.
 */
#include "signals/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace qel::signals {
namespace {

TEST(Signals, TheTable) {
  // The numbers are those of Linux on common processors; SIGBUS, for one, is 10 on macOS.
  const std::map<std::string, int> want = {{"SIGABRT", 6},  {"SIGALRM", 14}, {"SIGBUS", 7},  {"SIGFPE", 8},
                                           {"SIGHUP", 1},   {"SIGILL", 4},   {"SIGINT", 2},  {"SIGKILL", 9},
                                           {"SIGNULL", 0},  {"SIGPIPE", 13}, {"SIGQUIT", 3}, {"SIGSEGV", 11},
                                           {"SIGTERM", 15}, {"SIGTRAP", 5}};
  EXPECT_EQ(SignalLookup(), want);
  ASSERT_EQ(ValidSignals().size(), 14u);
  EXPECT_TRUE(std::is_sorted(ValidSignals().begin(), ValidSignals().end()));
  EXPECT_EQ(ValidSignals().front(), "SIGABRT");
  EXPECT_EQ(MonitoredSignals().size(), 14u);
  EXPECT_EQ(SIGNULL, 0);
}

}  // namespace
}  // namespace qel::signals
