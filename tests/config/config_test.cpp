/*
 * Exercises the configuration file from its text form to its place on disk. The first tests decode
 * and encode JSON without touching files; the next ones settle which path is read or written,
 * given HOME, QEL_CONFIG_PATH and a local .qel.json. The last ones run Load and Write in temporary
 * directories, checking errors, file modes, symlinks and a write that fails part way. Each test
 * passes its own environment and directory in a Location, so the user's real configuration is not
 * involved.
 */
#include "internal/config/config.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/file.h"
#include "support/files.h"
#include "support/process.h"

namespace qel::config {
namespace {

using platform::os::MapEnvironment;
using qel::testing::ReadAll;
using qel::testing::TempDir;

TEST(ParseConfig, AcceptedFiles) {
  struct Case {
    const char* name;
    const char* json;
    Config want;
  };
  // Member names match in any case, and a later match overwrites an earlier one: project_id
  // "exact" followed by PROJECT_ID "folded" ends as "folded".
  const Case cases[] = {
      {"all members", R"({"project_id":"p","organization_id":"o","application_name":"a"})", {"p", "o", "a"}},
      {"member names ignore case", R"({"Project_ID":"p","ORGANIZATION_ID":"o"})", {"p", "o", ""}},
      {"exact name wins over a folded one", R"({"project_id":"exact","PROJECT_ID":"folded"})", {"folded", "", ""}},
      {"unknown members ignored", R"({"x":[1,{"y":null}],"application_name":"a"})", {"", "", "a"}},
      {"null leaves empty", R"({"project_id":null})", {"", "", ""}},
      {"empty object", "{}", {"", "", ""}},
      {"white space around", " \n{\"project_id\":\"p\"}\n ", {"p", "", ""}},
      {"escapes decoded", R"({"project_id":"a\u003cb\"c"})", {"a<b\"c", "", ""}},
  };
  for (const Case& c : cases) {
    Decoded d = ParseConfig(c.json);
    EXPECT_FALSE(d.err) << c.name << ": " << d.err.Text();
    EXPECT_EQ(d.config, c.want) << c.name;
  }
}

TEST(ParseConfig, RejectedFiles) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;  // nullptr: any message
  };
  // Type errors name the JSON type and the field, and their wording is fixed here. Syntax errors
  // carry nullptr, so only the failure counts. The "[nul]" row shows that the values of unknown
  // members are still checked for valid syntax.
  const Case cases[] = {
      {"empty", "", "unexpected end of JSON input"},
      {"blank", "  \n", "unexpected end of JSON input"},
      {"array", "[]", "cannot decode array into the configuration record"},
      {"string", "\"x\"", "cannot decode string into the configuration record"},
      {"number for a text", R"({"project_id":5})", "cannot decode number into the text field \"project_id\""},
      {"bool for a text", R"({"organization_id":true})", "cannot decode bool into the text field \"organization_id\""},
      {"object for a text", R"({"application_name":{}})",
       "cannot decode object into the text field \"application_name\""},
      {"truncated", R"({"project_id":"p")", nullptr},
      {"trailing content", R"({} {})", nullptr},
      {"invalid in an ignored member", R"({"x":[nul]})", nullptr},
  };
  for (const Case& c : cases) {
    Decoded d = ParseConfig(c.json);
    ASSERT_TRUE(d.err) << c.name;
    if (c.message) {
      EXPECT_EQ(d.err.Text(), c.message) << c.name;
    }
  }
}

// A member of the wrong type does not end the decoding: application_name comes after the bad
// organization_id and is still stored. The caller gets both the error and a partly filled config.
TEST(ParseConfig, TypeErrorKeepsWhatWasDecoded) {
  Decoded d = ParseConfig(R"({"project_id":"p","organization_id":1,"application_name":"a"})");
  EXPECT_TRUE(d.err);
  EXPECT_EQ(d.config, (Config{"p", "", "a"}));
}

TEST(Encode, CompactInFixedOrderWithoutEmptyMembers) {
  EXPECT_EQ(Encode({}), "{}");
  EXPECT_EQ(Encode({"", "org", ""}), R"({"organization_id":"org"})");
  EXPECT_EQ(Encode({"p", "o", "a<&>"}),
            R"({"project_id":"p","organization_id":"o","application_name":"a\u003c\u0026\u003e"})");
}

TEST(ExpandTilde, Table) {
  MapEnvironment env({"HOME=/home/u"});
  struct Case {
    const char* in;
    const char* out;  // nullptr: fails
  };
  // Only a leading tilde counts, so "/abs/~" is unchanged. The expanded path is also cleaned:
  // "~/a//b/./c" loses the doubled slash and the dot. A backslash after the tilde is accepted but
  // stays part of the name, while any other text there is taken as a user name and refused.
  const Case cases[] = {
      {"", ""},
      {"rel/x", "rel/x"},
      {"/abs/~", "/abs/~"},
      {"~", "/home/u"},
      {"~/", "/home/u"},
      {"~/a//b/./c", "/home/u/a/b/c"},
      {"~\\x", "/home/u/\\x"},
      {"~user/x", nullptr},
      {"~user", nullptr},
  };
  for (const Case& c : cases) {
    auto r = expandTilde(env, c.in);
    if (c.out) {
      ASSERT_TRUE(r) << c.in;
      EXPECT_EQ(*r, c.out) << c.in;
    } else {
      ASSERT_FALSE(r) << c.in;
      EXPECT_EQ(r.error().Text(), "cannot expand user-specific home dir");
    }
  }
  // Without HOME the expansion has to fail; the test asks only for some message, not for a
  // particular one.
  MapEnvironment homeless;
  auto r = expandTilde(homeless, "~/x");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Text(), "");
}

// The steps build on each other: the local file written early on is still there when the variable
// is emptied, which is why reading falls back to .qel.json. The Location is made before the
// env.Set calls and must see their effect.
TEST(Paths, ReadAndWritePathsFollowTheirRules) {
  TempDir dir;
  MapEnvironment env({"HOME=/home/u"});
  Location where{env, dir.path()};
  EXPECT_EQ(*getLoadPath(where), "/home/u/.qel.json");
  EXPECT_EQ(*getConfigPath(where, false), "/home/u/.qel.json");
  EXPECT_EQ(*getConfigPath(where, true), ".qel.json");

  dir.Write(".qel.json", "{}");
  EXPECT_EQ(*getLoadPath(where), ".qel.json") << "a local file wins for reading";
  EXPECT_EQ(*getConfigPath(where, false), "/home/u/.qel.json") << "but not for writing";

  env.Set("QEL_CONFIG_PATH", "~/conf/q.json");
  EXPECT_EQ(*getLoadPath(where), "/home/u/conf/q.json");
  EXPECT_EQ(*getConfigPath(where, false), "/home/u/conf/q.json");
  EXPECT_EQ(*getConfigPath(where, true), ".qel.json") << "local ignores the variable";

  env.Set("QEL_CONFIG_PATH", "");
  EXPECT_EQ(*getLoadPath(where), ".qel.json") << "an empty variable counts as unset";

  env.Set("QEL_CONFIG_PATH", "~bob/q.json");
  auto bad = getLoadPath(where);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "error expanding config path \"~bob/q.json\": cannot expand user-specific home dir");
  // The outer error adds the path as it was written, and Cause() still gives the plain expansion
  // error.
  EXPECT_EQ(bad.error().Cause().Text(), "cannot expand user-specific home dir");
}

// A missing parent directory counts as a missing file too, so callers can treat both as having no
// configuration yet.
TEST(Load, MissingFileIsTheSentinel) {
  TempDir dir;
  MapEnvironment env({"HOME=" + dir.path(), "QEL_CONFIG_PATH=" + dir.path() + "/no/such/dir/q.json"});
  Decoded d = Load({env, dir.path()});
  EXPECT_TRUE(platform::Is(d.err, ErrNoConfigFilePresent));
  EXPECT_EQ(d.config, Config{});
}

TEST(Load, ReadsTheLocalFileAndReportsUnreadableOnes) {
  TempDir dir;
  MapEnvironment env({"HOME=" + dir.path() + "/home"});
  dir.Write(".qel.json", R"({"organization_id":"o1","project_id":"p1"})");
  Decoded d = Load({env, dir.path()});
  EXPECT_FALSE(d.err);
  EXPECT_EQ(d.config, (Config{"p1", "o1", ""}));

  TempDir other;
  // A directory in the file's place exists but cannot be read. It must not pass for a missing
  // file, or a real problem would be silently treated as an empty configuration.
  std::filesystem::create_directory(other.path() + "/.qel.json");
  d = Load({env, other.path()});
  ASSERT_TRUE(d.err);
  EXPECT_FALSE(platform::Is(d.err, ErrNoConfigFilePresent));
  EXPECT_TRUE(d.err.Text().ends_with("/.qel.json: is a directory")) << d.err.Text();
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask drops the file type bits and keeps the permissions along with setuid, setgid and
  // sticky.
  return st.st_mode & 07777;
}

TEST(Write, NewFileGetsDefaultModeAndCompactContents) {
  TempDir dir;
  MapEnvironment env({"HOME=" + dir.path()});
  {
    // The expected 0644 depends on the umask, so it is fixed for the write instead of being taken
    // from whoever runs the test.
    qel::testing::ScopedUmask mask(022);
    ASSERT_FALSE(Write({env, dir.path()}, {"", "org", ""}, false));
  }
  EXPECT_EQ(ReadAll(dir.path() + "/.qel.json"), R"({"organization_id":"org"})");
  EXPECT_EQ(modeOf(dir.path() + "/.qel.json"), 0644u);
}

TEST(Write, ExistingFileKeepsItsModeAndSymlinkIsFollowed) {
  TempDir dir;
  std::string target = dir.Write("real/conf.json", "{\"project_id\":\"old\"}");
  // 0600 differs from the mode a new file gets, so a write that replaced the file without carrying
  // its mode over would show up below.
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  std::filesystem::create_symlink(target, dir.path() + "/.qel.json");
  MapEnvironment env({"HOME=" + dir.path()});
  ASSERT_FALSE(Write({env, dir.path()}, {"new", "", ""}, true));
  // Renaming a new file onto the link's own path would turn the link into a regular file and leave
  // the target with its old contents.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/.qel.json"));
  EXPECT_EQ(ReadAll(target), R"({"project_id":"new"})");
  EXPECT_EQ(modeOf(target), 0600u);
}

// Write does not create missing directories; it reports the error instead.
TEST(Write, MissingDirectoryFailsAndLeavesNothing) {
  TempDir dir;
  MapEnvironment env({"HOME=" + dir.path(), "QEL_CONFIG_PATH=" + dir.path() + "/absent/q.json"});
  auto err = Write({env, dir.path()}, {"p", "", ""}, false);
  ASSERT_TRUE(err);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/absent"));
}

// A write that fails half-way (here: the file-size limit, as a full disk would) must leave the
// old file as it was and no temporary file behind.
TEST(Write, FailedWriteLeavesTheOldFileIntact) {
  TempDir dir;
  std::string path = dir.Write("q.json", "{\"project_id\":\"old\"}");
  MapEnvironment env({"HOME=" + dir.path(), "QEL_CONFIG_PATH=" + path});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file-size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that Write can return.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The new contents take 117 bytes, far above 8, so the write cannot complete. Only the soft
  // limit is lowered, so it can be raised again without privileges.
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto err = Write({env, dir.path()}, {std::string(100, 'x'), "", ""}, false);
  // Limit and handler belong to the whole process, so both are restored before any check can fail
  // or write output.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(err);
  EXPECT_EQ(ReadAll(path), "{\"project_id\":\"old\"}");
  // q.json is the only regular file allowed to remain; a second one would be a leftover temporary
  // file.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace qel::config
