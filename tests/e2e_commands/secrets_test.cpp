// The secret commands on the built qel against an in-process qel-devserver.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "e2e_commands/commands_fixture.h"

namespace qel::testing {
namespace {

// Each test starts its own CommandsSandbox, runs qel in it and compares the exit status, the
// printed text and often the list of requests the server saw, so one space or one extra request is
// enough to fail. A table cell is padded to the widest entry of its column plus two spaces, the
// last column too: "api_key" makes the first column 7 + 2 wide. The tables show the secrets of web
// as seeded, so a test that changes them must not share its sandbox with one that expects these
// texts.
const std::string kSecretsTable =
    "Name     Latest Version  Created At                \n"
    "api_key  12              2023-07-01T08:00:00.000Z  \n"
    "db_url   1               2023-05-02T10:20:30.000Z  \n";
// The mask has sixteen stars although the plaintext test prints 23 characters for this same
// secret: the output must not give away the length of the value.
const std::string kMaskedTable =
    "Name    Value             Latest Version  Created At                \n"
    "db_url  ****************  1               2023-05-02T10:20:30.000Z  \n";
// Used both inside answers fed to the command and inside expected output. Expected output is
// compared as text, so the order of the keys counts.
const std::string kSeeder = R"({"name":"qel-devserver","type":"TYPE_SERVICE"})";
// Holds for the commands that report with "Error: ". The versions command words its own checks
// with "ERROR: ", so its rows spell the message out.
const std::string kNoApp = "Error: no application name was provided for an operation on a secret\n";

// One number gives the day, the author and the version, so a mixed-up entry shows at once: 3
// yields 2023-07-03, "Ann 3" and version "3". The doubled braces are fmt's way to write a literal
// brace.
std::string versionJson(int i) {
  return fmt::format(
      R"({{"created_at":"2023-07-{:02}T08:00:00.500Z","created_by":{{"name":"Ann {}"}},"type":"kv","version":"{}"}})",
      i, i, i);
}

// The versions table of api_key: the first ten versions of twelve.
std::string versionsTable() {
  std::string out = "Version  Created At                Created By  \n";
  // The widths follow the header: "Version" is 7 + 2 = 9, and "Ann " with a field of 8 makes 12,
  // which is "Created By" plus two.
  for (int i = 1; i <= 10; ++i) out += fmt::format("{:<9}2023-07-{:02}T08:00:00.500Z  Ann {:<8}\n", i, i, i);
  return out;
}

TEST(Secrets, ListShowsTheSecretsOfTheApp) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"secrets", "-a", "web"}), (Outcome{0, kSecretsTable, {"GET ~/apps/web/secrets"}}));

  auto fromEnv = s.Run({"secrets", "-f", "json"}, {"QEL_APPLICATION_NAME=web"});
  // Just the first element is compared, up to the comma before the next one. Its nested version is
  // the latest one, 12, with the same text that the versions command lists for it.
  EXPECT_TRUE(fromEnv.out.starts_with(R"([{"created_at":"2023-07-01T08:00:00.000Z","created_by":)" + kSeeder +
                                      R"(,"latest_version":"12","name":"api_key","version":)" + versionJson(12) + "},"))
      << fromEnv.out;

  // With no rows to widen them, the columns shrink to their header words plus two spaces, unlike
  // in the table of web.
  auto empty = s.Run({"secrets", "-a", "api"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "Name  Latest Version  Created At  \n") << "an empty list prints the header alone";
  EXPECT_EQ(s.Run({"secrets", "-a", "api", "-f", "json"}).out, "[]\n");
}

// The table is made as the answer arrives: whatever the answer's shape, it shows the list's
// last value row for row, and a fault in the answer is reported as the JSON form reports it.
TEST(Secrets, ListTableFollowsTheAnswerWhateverItsShape) {
  // Enough rows for the answer to come in many pieces, with two-byte letters across their ends.
  std::string many = R"({"secrets":[)";
  // "ключ_00000" is 10 characters but 14 bytes. The column is 12 wide, so the padding must count
  // characters; counting bytes would make it 16.
  std::string manyTable = "Name        Latest Version  Created At                \n";
  for (int i = 0; i < 3000; ++i) {
    many += fmt::format(
        R"({}{{"name":"ключ_{:05}","latest_version":"{}","created_at":"2024-02-03T04:05:06.7Z","created_by":{}}})",
        i > 0 ? "," : "", i, i % 9 + 1, kSeeder);
    // The answer gives the fraction of a second as ".7" and the table must print ".700". The
    // version is a single digit from 1 to 9, padded to "Latest Version" plus two, 16.
    manyTable += fmt::format("ключ_{:05}  {:<16}2024-02-03T04:05:06.700Z  \n", i, i % 9 + 1);
  }
  many += "]}";
  // A row whose answer has no created_at shows the first instant of year 1, which still takes the
  // full 24 characters and so widens the column.
  const std::string zero = "0001-01-01T00:00:00.000Z  \n";
  // Of two "secrets" keys the later one wins and no row of the earlier may stay behind. A null
  // list is empty, while a null element is still a row with blank name and version. Text after the
  // closing brace is ignored.
  const struct {
    std::string answer;
    std::string table;
  } shapes[] = {
      {many, manyTable},
      {R"({"secrets":[{"name":"first"}],"secrets":[{"name":"last","latest_version":"2"}]})",
       "Name  Latest Version  Created At                \nlast  2               " + zero},
      {R"({"secrets":null})", "Name  Latest Version  Created At  \n"},
      // A blank answer is no answer: an empty list, as the JSON form has it too.
      {"", "Name  Latest Version  Created At  \n"},
      {" \n ", "Name  Latest Version  Created At  \n"},
      {R"({"secrets":[null,{"name":"b"}]} and whatever follows)",
       "Name  Latest Version  Created At                \n      " + std::string(16, ' ') + zero + "b     " +
           std::string(16, ' ') + zero},
  };
  CommandsSandbox s;
  for (const auto& shape : shapes) {
    // The first answer has 3000 entries, so the trace is cut to its beginning.
    SCOPED_TRACE(shape.answer.substr(0, 80));
    s.Answer("GET", "/apps/web/secrets", shape.answer);
    EXPECT_EQ(s.Run({"secrets", "-a", "web"}).out, shape.table);
  }

  // In turn: a name that is a number, a date that cannot be read, an answer that ends inside a
  // string, a bad word after a complete list, a byte that is not UTF-8, and an array in place of
  // the object. Several have a good first row, so the fault appears after rows have been read.
  const std::string faults[] = {
      R"({"secrets":[{"name":"a"},{"name":7}]})", R"({"secrets":[{"name":"a","created_at":"yesterday"}]})",
      R"({"secrets":[{"name":"a"},{"na)",         R"({"secrets":[{"name":"a"}], "more": tru})",
      "{\"secrets\":[{\"name\":\"a\xff\"}]}",     R"([{"name":"a"}])",
  };
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    s.Answer("GET", "/apps/web/secrets", fault);
    auto table = s.Run({"secrets", "-a", "web"});
    // Set again so that the JSON run gets the same faulty body and does not depend on the first
    // answer lasting.
    s.Answer("GET", "/apps/web/secrets", fault);
    auto json = s.Run({"secrets", "-a", "web", "-f", "json"});
    EXPECT_EQ(table.status, 1);
    // The output must begin with the error, so no header or row may be printed until the whole
    // answer has been decoded, even when the first row was good.
    EXPECT_TRUE(table.out.starts_with("Error: failed to decode ")) << table.out;
    EXPECT_EQ(table.out, json.out);
  }
}

TEST(Secrets, ValidationFailsBeforeAnyRequest) {
  // Each row pairs the arguments with the exact text expected. An empty -a counts as no
  // application, and an empty -o or -p is not filled in from elsewhere. For versions, "-" or an
  // empty name counts as missing, and the application is checked before the name: with both
  // absent, the application is reported.
  ExpectRefusedBeforeAnyRequest({
      {{"secrets"}, kNoApp},
      {{"secrets", "-a", ""}, kNoApp},
      {{"secrets", "-o", "", "-a", "web"}, "Error: organization ID must be set via `qel config init` or passed in\n"},
      {{"secrets", "get", "db_url"}, kNoApp},
      {{"secrets", "create", "K=v"}, kNoApp},
      {{"secrets", "update", "K=v"}, kNoApp},
      {{"secrets", "delete", "-p", "", "-a", "web", "db_url"},
       "Error: project ID must be set via `qel config init` or passed in\n"},
      {{"secrets", "versions", "-a", "web", "-"},
       "ERROR: there was no secret name provided in the command invocation\n"},
      {{"secrets", "versions", "-a", "web", ""},
       "ERROR: there was no secret name provided in the command invocation\n"},
      {{"secrets", "versions", "-o", "", "-a", "web", "api_key"},
       "ERROR: organization ID must be set via `qel config init` or passed in\n"},
      {{"secrets", "versions", "-"}, "ERROR: no application name was provided for an operation on a secret\n"},
      {{"secrets", "create", "-a", "web", "A", "B", "C"}, "You will need to put your provided value in quotes.\n"},
      {{"secrets", "update", "-a", "web", "A", "B", "C"}, "Provided secret value must be in quotes.\n"},
  });
}

TEST(Secrets, MisspeltSubcommandPrintsTheListUsage) {
  CommandsSandbox s;
  // The application is given, so the list would succeed if the extra word were ignored. The usage
  // text and the empty request list show that it is not.
  auto r = s.Run({"secrets", "-a", "web", "lsit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("Usage: qel secrets <subcommand> [options]\n")) << r.out;
  EXPECT_EQ(s.Seen(), Lines{});
}

TEST(Secrets, GetMasksTheValueWhateverItsLength) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"secrets", "get", "-a", "web", "db_url"}),
            (Outcome{0, kMaskedTable, {"GET ~/apps/web/secrets/db_url"}}))
      << "no version parameter";

  // The JSON form has no value field, not even a masked one. The record is compared whole, so an
  // added field fails here.
  auto json = s.Run({"secrets", "get", "-a", "web", "-f", "json", "db_url"});
  EXPECT_EQ(
      json.out,
      R"({"created_at":"2023-05-02T10:20:30.000Z","created_by":)" + kSeeder +
          R"(,"latest_version":"1","name":"db_url","version":{"created_at":"2023-05-02T10:20:30.000Z","created_by":)" +
          kSeeder + R"(,"type":"kv","version":"1"}})" + "\n");

  auto missing = s.Run({"secrets", "get", "-a", "web", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Error: secret nope not found\n");
}

TEST(Secrets, PlaintextPrintsTheBareValueAndNeverPutsItInTheRecord) {
  CommandsSandbox s;
  // Plaintext asks the "open" path in place of the "secrets" path. The "&" and "<" in the value
  // must come out as they are, without escapes.
  EXPECT_EQ(s.RunSeen({"secrets", "get", "-a", "web", "--plaintext", "db_url"}),
            (Outcome{0, "postgres://db?a=1&b=<2>\n", {"GET ~/apps/web/open/db_url"}}))
      << "no version parameter";

  auto json = s.Run({"secrets", "get", "-a", "web", "--plaintext", "-f", "json", "db_url"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, R"({"created_at":"2023-05-02T10:20:30.000Z","created_by":)" + kSeeder +
                          R"(,"latest_version":"1","name":"db_url"})" + "\n");
  // States the rule apart from the exact record above, so it still holds if that record is
  // changed.
  EXPECT_EQ(json.out.find("postgres"), std::string::npos);
}

TEST(Secrets, CreateSplitsTheArgumentAndLowerCasesTheName) {
  struct Case {
    std::vector<std::string> args;
    std::string name;                  // created, and looked up first
    std::optional<std::string> value;  // none: no "secret_value" key
  };
  // The first "=" splits a single argument, so "DB_URL=a=b" is name DB_URL with value "a=b". Given
  // two arguments, the second is the value. No value and an empty one are treated alike: the key
  // is left out of the body.
  const Case cases[] = {
      {{"DB_URL=a=b"}, "db_url", "a=b"},
      {{"TOKEN"}, "token", std::nullopt},
      {{"MyKey", "v=1 2"}, "mykey", "v=1 2"},
      {{"Empty="}, "empty", std::nullopt},
  };
  CommandsSandbox s;
  for (const Case& c : cases) {
    std::vector<std::string> args{"secrets", "create", "-a", "api"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "Successfully created secret with name " + c.name + "\n");
    // Seen gives the requests since it was last called, so each pass expects exactly two although
    // the sandbox is shared. Body(1) below is the body of the second, the POST.
    EXPECT_EQ(s.Seen(), (Lines{"GET ~/apps/api/secrets/" + c.name, "POST ~/apps/api/kv"})) << c.name;
    platform::json::Value body = s.Body(1);
    EXPECT_EQ(body.Find("secret_name")->Text(), c.name);
    const platform::json::Value* value = body.Find("secret_value");
    // Comparing optionals keeps a missing key apart from a key with an empty string; the latter
    // would fail the cases that expect none.
    EXPECT_EQ(value ? std::optional(value->Text()) : std::nullopt, c.value) << c.name;
    EXPECT_EQ(body.Find("location"), nullptr);
  }
}

TEST(Secrets, CreateRefusesANameThatExistsInLowerCase) {
  CommandsSandbox s;
  // db_url exists: the typed DB_URL must not write a new version over it.
  EXPECT_EQ(s.RunSeen({"secrets", "create", "-a", "web", "DB_URL=other"}),
            (Outcome{1, "Error: secret with name db_url already exists\n", {"GET ~/apps/web/secrets/db_url"}}));
  // Reading the value back shows that the refused command left the stored secret alone.
  EXPECT_EQ(s.Run({"secrets", "get", "-a", "web", "--plaintext", "db_url"}).out, "postgres://db?a=1&b=<2>\n");
}

TEST(Secrets, CreateGoesAheadOnlyWhenTheLookupFindsNothingAndShowsCreateErrors) {
  CommandsSandbox s;
  // A lookup that fails otherwise says nothing about the secret: creating then could write a
  // new version over an existing one.
  s.Fail("GET", "/apps/api/secrets/k", 503, "lookup down");
  EXPECT_EQ(s.RunSeen({"secrets", "create", "-a", "api", "k=v"}),
            (Outcome{1, "Error: lookup down\n", {"GET ~/apps/api/secrets/k"}}));

  // The same command now succeeds, so the failure set above served one request. Create wraps the
  // record in a "secret" key, whereas update prints the record itself.
  auto created = s.Run({"secrets", "create", "-a", "api", "-f", "json", "k=v"});
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(
      created.out,
      std::string(R"({"secret":{"created_at":")") + kNow +
          R"(","created_by":{"email":"dev@example.com","name":"Dev User","type":"TYPE_USER"},"latest_version":"1","name":"k","version":{"created_at":")" +
          kNow +
          R"(","created_by":{"email":"dev@example.com","name":"Dev User","type":"TYPE_USER"},"type":"kv","version":"1"}}})" +
          "\n");
  // Drops the requests of the successful create, so that the count of two below covers the refused
  // one alone.
  s.Seen();

  // A=B C: the name is taken whole, "=" included; the service refuses it.
  auto refused = s.Run({"secrets", "create", "-a", "api", "A=B", "C"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "Error: invalid secret name \"a=b\": use 1 to 64 letters, digits or \"_\", not starting with a digit\n");
  // Must stop the test when the second request is absent, because the next lines read its body.
  ASSERT_EQ(s.Seen().size(), 2u);
  EXPECT_EQ(s.Body(1).Find("secret_name")->Text(), "a=b");
  EXPECT_EQ(s.Body(1).Find("secret_value")->Text(), "C");
}

TEST(Secrets, UpdateWritesANewVersionOfAnExistingSecretAsTyped) {
  CommandsSandbox s;
  // Written through the API because the create command would lower-case the name, and the test
  // needs a secret with capitals.
  auto [status, body] =
      s.Api("POST", s.SecretsBase() + "/apps/web/kv", R"({"secret_name":"MyKey","secret_value":"x"})");
  ASSERT_EQ(status, 200) << body;
  s.Seen();

  EXPECT_EQ(
      s.RunSeen({"secrets", "update", "-a", "web", "MyKey=y"}),
      (Outcome{
          0, "Successfully updated secret with name MyKey\n", {"GET ~/apps/web/secrets/MyKey", "POST ~/apps/web/kv"}}))
      << "nothing lower-cased";
  EXPECT_EQ(s.Body(1).Find("secret_name")->Text(), "MyKey");
  EXPECT_EQ(s.Body(1).Find("secret_value")->Text(), "y");

  // The seeded secret is at version 1, so this update makes 2, while created_at stays that of the
  // secret.
  auto json = s.Run({"secrets", "update", "-a", "web", "-f", "json", "db_url", "new"});
  EXPECT_TRUE(json.out.starts_with(R"({"created_at":"2023-05-02T10:20:30.000Z","created_by":)" + kSeeder +
                                   R"(,"latest_version":"2","name":"db_url","version":)"))
      << "the secret object itself: " << json.out;
  s.Seen();

  // "MyKey" exists but "mykey" does not: names match by exact case, and after the failed lookup no
  // POST may follow.
  EXPECT_EQ(s.RunSeen({"secrets", "update", "-a", "web", "mykey=z"}),
            (Outcome{1, "Error: secret mykey not found\n", {"GET ~/apps/web/secrets/mykey"}}))
      << "only an existing secret is updated";

  // The lookup passes and the write fails, so the error of the second request must reach the user
  // as well.
  s.Fail("POST", "/apps/web/kv", 500, "write failed");
  auto failed = s.Run({"secrets", "update", "-a", "web", "db_url=x"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "Error: write failed\n");
}

TEST(Secrets, UpdateAndVersionsTakeTheFormatFlagLiterally) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const std::string updated = "Successfully updated secret with name db_url\n";
  const Case cases[] = {
      {{"secrets", "update", "-a", "web", "-f", "-", "db_url=1"}, "The output format - is not supported\n" + updated},
      {{"secrets", "update", "-a", "web", "-f", "", "db_url=2"}, updated},
      {{"secrets", "versions", "-a", "web", "-f", "-", "api_key"},
       "The output format - is not supported\n" + versionsTable()},
      {{"secrets", "versions", "-a", "web", "-f", "", "api_key"}, versionsTable()},
  };
  CommandsSandbox s;
  for (const Case& c : cases) {
    // The environment asks for JSON in every case, yet plain text is expected: a -f that is given,
    // even empty, wins over the variable. The unsupported "-" adds a notice line and the command
    // still succeeds.
    auto r = s.Run(c.args, {"QEL_OUTPUT_FORMAT=json"});
    EXPECT_EQ(r.status, 0) << c.args[1];
    EXPECT_EQ(r.out, c.want) << c.args[1];
  }
}

TEST(Secrets, VersionsShowTenRowsAndTheJSONListsAll) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"secrets", "versions", "-a", "web", "api_key"}),
            (Outcome{0, versionsTable(), {"GET ~/apps/web/secrets/api_key/versions"}}));

  std::string all = "[";
  // The comma goes before each entry except the first. The JSON holds all twelve versions where
  // the table stops at ten, and "JSON" in capitals is accepted as the format.
  for (int i = 1; i <= 12; ++i) all += (i == 1 ? "" : ",") + versionJson(i);
  EXPECT_EQ(s.Run({"secrets", "versions", "-a", "web", "-f", "JSON", "api_key"}).out, all + "]\n");

  auto missing = s.Run({"secrets", "versions", "-a", "web", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Error: secret nope not found\n") << "service errors keep the usual prefix";
}

TEST(Secrets, DeleteRemovesTheSecret) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"secrets", "delete", "-a", "web", "db_url"}),
            (Outcome{0, "Successfully deleted secret\n", {"DELETE ~/apps/web/secrets/db_url"}}));
  EXPECT_EQ(s.Run({"secrets", "delete", "-a", "web", "-f", "json", "api_key"}).out, "{}\n");
  // A second delete is an error, not a silent success, which also proves that the first one took
  // effect.
  auto again = s.Run({"secrets", "delete", "-a", "web", "db_url"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "Error: secret db_url not found\n");
}

}  // namespace
}  // namespace qel::testing
