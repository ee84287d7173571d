/*
 * Tests bounded reading of regular files and the atomic replacement of a file through a temporary
 * one beside it. The signal tests use the onWritten hook to raise a signal in the middle of a
 * write, then look at the directory, the target's content and the installed handlers. They change
 * the signal handling of the whole process, so those that install a handler or ignore a signal
 * restore the previous one.
 */
#include "platform/os/file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/process.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;
using qel::testing::ReadAll;
using qel::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Directory order is unspecified, so callers with more than one entry must compare without regard
// to order.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

struct ReadCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* error;  // empty: read back as "x" repeated
};

TEST(ReadRegularFile, AcceptsOnlyRegularFilesWithinTheLimit) {
  // The limit is 16 bytes, so 16 pass and 17 fail. The FIFO has no writer and /dev/zero has no
  // end, so a reader that did not check the file type could block or run without stopping. Links
  // are followed, and the type of their target decides.
  const ReadCase cases[] = {
      {"at the limit", [](const std::string& p) { std::ofstream(p) << std::string(16, 'x'); }, ""},
      {"link to a regular file",
       [](const std::string& p) {
         std::ofstream(p + ".real") << "xx";
         fs::create_symlink(p + ".real", p);
       },
       ""},
      {"one byte over", [](const std::string& p) { std::ofstream(p) << std::string(17, 'x'); },
       ": larger than 16 bytes"},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ": not a regular file"},
      {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, ": not a regular file"},
      {"directory", [](const std::string& p) { fs::create_directory(p); }, ": is a directory"},
      {"missing", [](const std::string&) {}, ": no such file or directory"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path() + "/f";
    c.make(path);
    auto data = ReadRegularFile(path, 16);
    if (std::string_view(c.error).empty()) {
      ASSERT_TRUE(data) << data.error().Text();
      EXPECT_EQ(*data, std::string(data->size(), 'x'));
    } else {
      ASSERT_FALSE(data);
      // Only the end of the message is compared, which leaves the words before the path open.
      EXPECT_THAT(data.error().Text(), ::testing::EndsWith(std::string(" ") + path + c.error));
      // A missing file is the one failure here that callers may recognise as "does not exist".
      EXPECT_EQ(IsNotExist(data.error()), std::string_view(c.name) == "missing");
    }
  }
}

// The hook and the signal handler have no parameter for test data, so they share these globals.
// Each test sets them before it writes.
int signalToRaise = 0;
int handled = 0;

void raiseSignal() { ::raise(signalToRaise); }
void countSignal(int) { ++handled; }

sighandler_t currentHandler(int signo) {
  // With a null new action, sigaction only reports the current one and changes nothing.
  struct sigaction a {};
  ::sigaction(signo, nullptr, &a);
  return a.sa_handler;
}

class WriteInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(WriteInterrupted, BySignalEndsTheProcessAndLeavesNoTemporaryFile) {
  // Forked without re-running the test, so the child writes into this test's directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  const std::string target = dir.path() + "/credentials.json";
  // The earlier content lets the test tell an untouched target from a replaced one.
  ASSERT_FALSE(WriteFileAtomic(target, "old"));
  signalToRaise = GetParam();
  // The child resets the signal to its default action, writes, and is hit by it before the target
  // is replaced. It must die by that same signal, not by a normal exit, while the parent goes on
  // to inspect the shared directory.
  EXPECT_EXIT(
      {
        std::signal(signalToRaise, SIG_DFL);
        (void)WriteFileAtomic(target, "secret", {.onWritten = raiseSignal});
      },
      ::testing::KilledBySignal(GetParam()), "");
  EXPECT_THAT(entries(dir.path()), ElementsAre("credentials.json"));
  EXPECT_EQ(ReadAll(target), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, WriteInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(WriteFileAtomic, ASignalWithAHandlerReachesItAndTheWriteCompletes) {
  TempDir dir;
  const std::string target = dir.path() + "/f";
  // The previous handler is kept so that the test can restore it and later tests in the process
  // are unaffected.
  auto old = std::signal(SIGTERM, countSignal);
  handled = 0;
  signalToRaise = SIGTERM;
  EXPECT_FALSE(WriteFileAtomic(target, "new", {.onWritten = raiseSignal}));
  // Exactly one call proves that the signal was neither lost nor delivered twice, and the next
  // line that the write left the caller's handler installed.
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(currentHandler(SIGTERM), countSignal);
  std::signal(SIGTERM, old);
  EXPECT_THAT(entries(dir.path()), ElementsAre("f"));
  EXPECT_EQ(ReadAll(target), "new");
}

TEST(WriteFileAtomic, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  auto old = std::signal(SIGHUP, SIG_IGN);
  signalToRaise = SIGHUP;
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/f", "new", {.onWritten = raiseSignal}));
  // An ignored signal must not be turned into a fatal one by the write's own handling.
  EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
  std::signal(SIGHUP, old);
  EXPECT_EQ(ReadAll(dir.path() + "/f"), "new");
}

TEST(WriteFileAtomic, GivesTheSignalsTheirDefaultHandlingBack) {
  TempDir dir;
  // Starts from a known state, because the defaults can only be seen to return if they were in
  // place before.
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) std::signal(signo, SIG_DFL);
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/f", "new"));
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(currentHandler(signo), SIG_DFL) << signo;
}

TEST(WriteFileAtomic, RemovesStaleTemporariesOfItsOwnFileOnly) {
  TempDir dir;
  const std::string target = dir.path() + "/credentials.json";
  // The first name has the six-character suffix of this target's temporaries and is the one to be
  // swept. The next has a suffix of another length, and the third belongs to another target.
  dir.Write(".credentials.json.tmp-AbC123", "dead write");
  dir.Write(".credentials.json.tmp-longer-name", "not ours");
  dir.Write(".other.json.tmp-AbC123", "another file's");
  // A write still going on holds its temporary file's lock.
  const std::string live = dir.Write(".credentials.json.tmp-LiVe00", "live write");
  int fd = ::open(live.c_str(), O_RDONLY);
  // A flock lock belongs to the open file description, so the write sees a conflict even though
  // the lock is held by the same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ASSERT_FALSE(WriteFileAtomic(target, "plain"));
  // Four planted files plus the target make five; the sweep below removes one of them.
  EXPECT_EQ(entries(dir.path()).size(), 5u) << "swept without being asked";
  ASSERT_FALSE(WriteFileAtomic(target, "swept", {.removeStale = true}));
  EXPECT_THAT(entries(dir.path()), UnorderedElementsAre("credentials.json", ".credentials.json.tmp-longer-name",
                                                        ".other.json.tmp-AbC123", ".credentials.json.tmp-LiVe00"));
  ::close(fd);
  EXPECT_EQ(ReadAll(target), "swept");
}

}  // namespace
}  // namespace platform::os
