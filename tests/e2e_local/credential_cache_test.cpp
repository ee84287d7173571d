// The built qel, logged in to a qel-devserver, with a credential cache it cannot use: commands
// that need a login say that there is none (status 1), `logout` with client credentials names
// the cause, and the cache is left byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e_local/unprivileged.h"
#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

// Replaces the credential cache of a logged-in sandbox with something unusable and watches how qel
// reacts. Each table row supplies a function that plants the bad cache and the cause that `logout`
// should print. Commands are first run without client credentials and must all give the same
// not-logged-in message; `logout` is then run with them to bring out the cause. The state recorded
// before the first command must still hold after the last.
const std::string kNotLoggedIn =
    "You are not currently logged in. Please try using the qel login command to get started\n";
// With client credentials start-up needs no cache, so `logout` reaches it and reports the cause.
const std::vector<std::string> kClientCredentials = {"YRT_CLIENT_ID=ci", "YRT_CLIENT_SECRET=s3cr3t"};

struct Case {
  const char* name;
  std::function<void(const std::string& cache)> plant;
  std::string cause;  // after "Unable to log out properly: "; CACHE stands for the cache's path
  bool unprivileged = false;
};

// The text is captured by value because the returned function runs after this call has ended. The
// temporary stream closes at the end of its statement, so the bytes are written before qel starts.
std::function<void(const std::string&)> bytes(std::string text) {
  return [text](const std::string& cache) { std::ofstream(cache, std::ios::binary | std::ios::trunc) << text; };
}

const std::string kUnmarshal = "bad format: failed to unmarshal the raw data to json: ";
const std::string kReadFailed = "failed to read file from user's credential path: ";
const std::string kTimes = R"("access_token_expiry":"2030-01-01T00:00:00Z","session_expiry":"2030-01-01T00:00:00Z")";

// The cause shows how far reading got: kReadFailed when the file gave no bytes, kUnmarshal when
// its bytes could not be decoded. "{}" and "null" get past both and fail only for want of an
// access token. The binary row passes its length, 7, because its first byte is zero and would
// otherwise end the string at once.
std::vector<Case> cases() {
  return {
      {"empty", bytes(""), kUnmarshal + "unexpected end of JSON input"},
      {"truncated", bytes(R"({"access_token":"a.b.c","refresh_tok)"),
       kUnmarshal + "invalid JSON: A string is opened, but never closed."},
      {"no tokens", bytes("{}"), "bad format: failed to get cache access token"},
      {"null", bytes("null"), "bad format: failed to get cache access token"},
      {"a number for a token", bytes(R"({"access_token":5,"refresh_token":"r"})"),
       kUnmarshal + "cannot decode number into field access_token of type string"},
      {"a number for a time", bytes(R"({"access_token":"a.b.c","refresh_token":"r","session_expiry":1})"),
       kUnmarshal + "cannot decode number into field session_expiry of type time"},
      {"a time that is no time", bytes(R"({"access_token":"a.b.c","refresh_token":"r","access_token_expiry":"soon"})"),
       kUnmarshal + "parsing time \"soon\" as RFC 3339: not in the form YYYY-MM-DDTHH:MM:SS"},
      {"an array", bytes(R"(["a.b.c"])"), kUnmarshal + "cannot decode array into the cache record"},
      {"binary", bytes(std::string("\x00\x01\x02\x7f\xff\xfe\x80", 7)),
       kUnmarshal + "invalid JSON: The input is not valid UTF-8"},
      {"invalid UTF-8 in a token", bytes("{\"access_token\":\"a.b.\xff\",\"refresh_token\":\"r\"," + kTimes + "}"),
       kUnmarshal + "invalid JSON: The input is not valid UTF-8"},
      {"a directory", [](const std::string& cache) { fs::create_directory(cache); },
       kReadFailed + "read CACHE: is a directory"},
      {"unreadable",
       [](const std::string& cache) {
         // The content is well-formed, so the permissions removed next are the only obstacle; they
         // go last because the file must be written first.
         std::ofstream(cache) << R"({"access_token":"a.b.c","refresh_token":"r"})";
         fs::permissions(cache, fs::perms::none);
       },
       kReadFailed + "open CACHE: permission denied", true},
      {"a symbolic link loop", [](const std::string& cache) { fs::create_symlink(cache, cache); },
       kReadFailed + "open CACHE: too many levels of symbolic links"},
  };
}

std::string fill(std::string text, const std::string& cache) {
  // Replaces the first CACHE only, which is enough because no cause holds more than one; causes
  // without it come back unchanged.
  if (auto at = text.find("CACHE"); at != std::string::npos) text.replace(at, 5, cache);
  return text;
}

// The cache as it stands: its kind and, for a file, its bytes.
std::string state(const std::string& cache) {
  // symlink_status looks at the link itself. Following it would fail for the row whose link points
  // to itself, which is also why links are handled before directories and files.
  fs::file_status st = fs::symlink_status(cache);
  if (fs::is_symlink(st)) return "link to " + fs::read_symlink(cache).string();
  if (fs::is_directory(st)) return "directory";
  return "file " + ReadAll(cache);
}

TEST(BadCredentialCache, IsNoLoginAndLogoutNamesTheCause) {
  CheckEachCase(cases(), [](const Case& c) {
    LoggedInSandbox s;
    const std::string cache = s.box().home() + "/.config/yrt/credentials.json";
    // The login left a real cache here, and neither a directory nor a link can be created over an
    // existing file.
    fs::remove(cache);
    c.plant(cache);
    const std::string before = state(cache);
    auto run = [&](const std::vector<std::string>& args, const std::vector<std::string>& env) {
      return c.unprivileged ? RunUnprivileged(s.box(), args, env) : s.Run(args, env);
    };
    // `logout` is in this list as well: without client credentials it stops at the login check,
    // before it can report a cause.
    for (const char* command : {"apps", "logout", "secrets"}) {
      auto r = run({command}, {});
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_EQ(r.out, kNotLoggedIn) << command;
    }
    auto logout = run({"logout"}, kClientCredentials);
    EXPECT_EQ(logout.status, 1);
    EXPECT_EQ(logout.out, "Unable to log out properly: " + fill(c.cause, cache) + "\n");
    EXPECT_EQ(logout.err, "");
    // One comparison covers all four commands, since none of them may have repaired, replaced or
    // removed the cache.
    EXPECT_EQ(state(cache), before);
  });
}

}  // namespace
}  // namespace qel::testing
