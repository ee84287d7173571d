// A secret's value from standard input for `secrets create` and `secrets update`.
#include <gtest/gtest.h>

#include <csignal>

#include "extras_support.h"

namespace qel::testing {
namespace {

class ValueFromInput : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kExtrasSeed)};

  std::string plaintext(const std::string& name) {
    auto r = s.Run({"secrets", "get", "--plaintext", "-a", "web", name});
    EXPECT_EQ(r.status, 0) << r.err;
    // The bare value and one line end.
    return r.out.ends_with('\n') ? r.out.substr(0, r.out.size() - 1) : r.out;
  }
};

TEST_F(ValueFromInput, CreateAndUpdateStoreWhatTheInputHolds) {
  for (const HardValue& v : HardValues()) {
    auto r = s.Run({"secrets", "create", "-a", "web", v.name}, {}, v.input);
    EXPECT_EQ(r.status, 0) << v.name << ": " << r.err;
    EXPECT_EQ(r.out, "Successfully created secret with name " + v.name + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(plaintext(v.name), v.stored) << v.name;
  }
  // Update writes a new version from the input; the printed texts never hold the value.
  const std::string pem = HardValues()[3].input;
  auto r = s.Run({"secrets", "update", "-a", "web", "unicode"}, {}, pem);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Successfully updated secret with name unicode\n");
  EXPECT_EQ(plaintext("unicode"), HardValues()[3].stored);
  r = s.Run({"secrets", "update", "-a", "web", "-f", "json", "unicode"}, {}, "secret-in-json\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("secret-in-json"), std::string::npos) << r.out;
}

TEST_F(ValueFromInput, AnArgumentWithTheValueOrAnEmptyInputAsToday) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string name, stored;
  };
  const Case cases[] = {
      {{"secrets", "create", "-a", "web", "piped"}, "", "piped", ""},
      {{"secrets", "create", "-a", "web", "given=on the line"}, "ignored\n", "given", "on the line"},
      {{"secrets", "create", "-a", "web", "emptyarg="}, "ignored\n", "emptyarg", ""},
      {{"secrets", "create", "-a", "web", "two", "args"}, "ignored\n", "two", "args"},
      {{"secrets", "update", "-a", "web", "two"}, "", "two", ""},
  };
  for (const Case& c : cases) {
    auto r = s.Run(c.args, {}, c.input);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(plaintext(c.name), c.stored) << c.name;
  }
  // Standard input /dev/null: the empty value, as for an empty pipe.
  EXPECT_EQ(s.Run({"secrets", "create", "-a", "web", "devnull"}).status, 0);
  EXPECT_EQ(plaintext("devnull"), "");
}

TEST_F(ValueFromInput, RefusesLargeOrNonUtf8InputWithoutARequest) {
  // qel stops reading past the bound; the rest of the input meets a closed pipe.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  struct Case {
    std::string command, input, err;
  };
  const std::string large = "Error: the secret value on standard input is larger than 1 MiB\n";
  const std::string notUtf8 = "Error: the secret value on standard input is not valid UTF-8\n";
  const Case cases[] = {
      {"create", std::string(2 << 20, 'x'), large},
      {"update", std::string((1 << 20) + 1, 'x'), large},
      {"create", "ok\xff\n", notUtf8},
      {"update", "\xc3\x28", notUtf8},
      {"create", "\xed\xa0\x80", notUtf8},  // a surrogate
  };
  for (const Case& c : cases) {
    s.server().ClearRequests();
    auto r = s.Run({"secrets", c.command, "-a", "web", "api_key"}, {}, c.input);
    EXPECT_EQ(r.status, 1) << c.err;
    // The error channel, as for every error of a command.
    EXPECT_EQ(r.out, c.err);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(s.server().Requests().empty()) << c.err;
  }
  sigaction(SIGPIPE, &old, nullptr);
  // A large value under the bound is taken (the request body, which holds more than the
  // value, has a bound of 1 MiB of its own).
  const std::string big((1 << 20) - 4096, 'y');
  auto r = s.Run({"secrets", "create", "-a", "web", "big"}, {}, big + "\n");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 300);
  EXPECT_TRUE(plaintext("big") == big) << "the value read back differs";
}

TEST_F(ValueFromInput, ValidationComesFirstAndReadsNothing) {
  s.server().ClearRequests();
  auto r = s.Run({"secrets", "create", "piped"}, {}, std::string(2 << 10, 'x'));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: no application name was provided for an operation on a secret\n");
  EXPECT_TRUE(s.server().Requests().empty());
}

}  // namespace
}  // namespace qel::testing
