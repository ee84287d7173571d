// The app commands on the built qel against an in-process qel-devserver.
#include <gtest/gtest.h>

#include "e2e_commands/commands_fixture.h"

namespace qel::testing {
namespace {

// Each column is as wide as its widest cell plus two spaces, the last one included. Widths count
// characters, not bytes: "Äpi <v2> & more" is 15 characters, so the column takes 17. A second
// description line gets a row of its own with the other cells blank, and the seeded fraction
// .123456 is cut to .123.
const std::string kAppsTable =
    "Name  Description      Created At                \n"
    "api   Äpi <v2> & more  2023-06-01T00:00:00.000Z  \n"
    "web   Web front end    2023-05-01T10:20:30.123Z  \n"
    "      second line                                \n";

// The same app as in kAppsTable, but the widest description is now the 13 characters of "Web front
// end", so that column shrinks from 17 to 15.
const std::string kWebTable =
    "Name  Description    Created At                \n"
    "web   Web front end  2023-05-01T10:20:30.123Z  \n"
    "      second line                              \n";

// Builds the one-line JSON expected for an app, with its keys in alphabetical order. The
// description is pasted in unescaped, so callers pass it already in JSON form; an empty one leaves
// the key out. updated_at is kNow for every app, because the server's clock stands still.
std::string appJson(const std::string& name, const std::string& description, const std::string& createdAt,
                    const std::string& by = R"({"name":"qel-devserver","type":"TYPE_SERVICE"})") {
  std::string out = R"({"created_at":")" + createdAt + R"(","created_by":)" + by;
  if (!description.empty()) out += R"(,"description":")" + description + "\"";
  return out +
         R"(,"location":{"organization_id":"org-1","project_id":"proj-1","region":{"provider":"aws","region":"us-east-1"}},"name":")" +
         name + R"(","sync_integrations":[],"updated_at":")" + kNow + R"(","updated_by":)" + by + "}";
}

const std::string kApiJson = appJson("api", R"(Äpi \u003cv2\u003e \u0026 more)", "2023-06-01T00:00:00.000Z");
const std::string kWebJson = appJson("web", R"(Web front end\nsecond line)", "2023-05-01T10:20:30.123Z");
// The creator expected on an app made through the logged-in qel; seeded apps carry the service
// entry that appJson uses by default.
const std::string kUser = R"({"email":"dev@example.com","name":"Dev User","type":"TYPE_USER"})";
const std::string kNoOrganization = "Error: organization ID must be set via `qel config init` or passed in\n";

TEST(Apps, ListShowsEveryAppInServiceOrder) {
  CommandsSandbox s;
  auto r = s.Run({"apps"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kAppsTable);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.Seen(), Lines{"GET ~/apps"}) << "one request, no paging or version parameters";
}

// An unsupported format is no failure: qel prints a warning with the name as it was typed, then
// the table, and ends with 0. An empty name selects the table without a warning.
TEST(Apps, FormatNamesAreMatchedWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const std::string json = "[" + kApiJson + "," + kWebJson + "]\n";
  const Case cases[] = {
      {{"apps", "-f", "json"}, json},
      {{"apps", "-f", "JSON"}, json},
      {{"apps", "--format=Json"}, json},
      {{"apps", "-f", "TABLE"}, kAppsTable},
      {{"apps", "-f", ""}, kAppsTable},
      {{"apps", "-f", "yaml"}, "The output format yaml is not supported\n" + kAppsTable},
      {{"apps", "-f", "YAML"}, "The output format YAML is not supported\n" + kAppsTable},
  };
  CommandsSandbox s;
  for (const Case& c : cases) {
    auto r = s.Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back();
    EXPECT_EQ(r.out, c.want) << c.args.back();
  }
}

TEST(Apps, FormatFromTheEnvironmentAndTheFlagOverIt) {
  CommandsSandbox s;
  EXPECT_EQ(s.Run({"apps"}, {"QEL_OUTPUT_FORMAT=JSON"}).out, "[" + kApiJson + "," + kWebJson + "]\n");
  EXPECT_EQ(s.Run({"apps", "-f", "table"}, {"QEL_OUTPUT_FORMAT=json"}).out, kAppsTable);
}

TEST(Apps, EmptyAndAbsentLists) {
  // This seed has the project but no "apps" key, and the server's own answer then prints as an
  // empty JSON list.
  CommandsSandbox s(R"({"organizations":[{"id":"org-1","name":"O","projects":[{"id":"proj-1","name":"P"}]}]})");
  const std::string warning = "No apps were found. Try running `qel apps create` to create a new application\n";
  auto table = s.Run({"apps"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.out, warning);
  EXPECT_EQ(s.Run({"apps", "-f", "json"}).out, "[]\n");
  // An answer without any list prints as "null" instead of "[]", while the table output treats
  // both as no apps. The rule serves a single request, so it is set again before the next run.
  s.Answer("GET", "/apps", "{}");
  EXPECT_EQ(s.Run({"apps", "-f", "json"}).out, "null\n");
  s.Answer("GET", "/apps", "{}");
  EXPECT_EQ(s.Run({"apps"}).out, warning);
}

TEST(Apps, ValidationFailsBeforeAnyRequest) {
  const std::string noApp = "Error: there was no application name provided for the application call made\n";
  // The cases with two faults fix the order of the checks: the organization comes before both the
  // project and the application name. A name of "-" is refused just like an empty one. Note that
  // "get" words its missing name differently from "create" and "delete".
  ExpectRefusedBeforeAnyRequest({
      {{"apps", "-o", ""}, kNoOrganization},
      {{"apps", "-p", ""}, "Error: project ID must be set via `qel config init` or passed in\n"},
      {{"apps", "-o", "", "-p", ""}, kNoOrganization},
      {{"apps", "get", "-"}, "Error: no application name was provided for an operation on a secret\n"},
      {{"apps", "get", ""}, "Error: no application name was provided for an operation on a secret\n"},
      {{"apps", "get", "-o", "", "-"}, kNoOrganization},
      {{"apps", "create", "-"}, noApp},
      {{"apps", "create", ""}, noApp},
      {{"apps", "delete", "-"}, noApp},
      {{"apps", "update", "web"}, "Error: no description was provided\n"},
      {{"apps", "update", "-p", "", "web"}, "Error: project ID must be set via `qel config init` or passed in\n"},
  });
}

TEST(Apps, ServiceErrorsShowTheStatusMessage) {
  CommandsSandbox s;
  // The rule is used up by the run that follows, so each failure below has to be set up just
  // before its own run. The message is printed as it came, without escaping "<" and ">".
  s.Fail("GET", "/apps", 500, "the list is <broken>");
  auto list = s.Run({"apps"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "Error: the list is <broken>\n");

  s.Fail("GET", "/apps", 503, "");
  EXPECT_EQ(s.Run({"apps"}).out, "Error: \n") << "an empty message leaves the prefix alone";

  // Both earlier rules are spent by now, so this error comes from the server's own lookup of an
  // unknown app.
  auto get = s.Run({"apps", "get", "nope"});
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.out, "Failed to get app\nError: app nope not found\n");

  s.Fail("DELETE", "/apps/web", 403, "not yours");
  auto del = s.Run({"apps", "delete", "web"});
  EXPECT_EQ(del.status, 1);
  EXPECT_EQ(del.out, "Error: not yours\n") << "only apps get adds the info line";
}

TEST(Apps, GetShowsOneAppWithItsMultiLineDescription) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"apps", "get", "web"}), (Outcome{0, kWebTable, {"GET ~/apps/web"}}));
  EXPECT_EQ(s.Run({"apps", "get", "-f", "json", "api"}).out, kApiJson + "\n");
}

TEST(Apps, CreateSendsNameAndDescriptionOnly) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"apps", "create", "jobs"}),
            (Outcome{0, "Successfully created app with name jobs\n", {"POST ~/apps"}}))
      << "no lookup first";
  // sync_integrations is sent even though no flag sets it, with the value null, while a
  // description that was not given is left out altogether.
  EXPECT_EQ(Keys(s.Body(0)), (Lines{"name", "sync_integrations"}));
  EXPECT_TRUE(s.Body(0).Find("sync_integrations")->IsNull());

  auto described = s.Run({"apps", "create", "-d", "Batch <jobs>", "-f", "json", "cron"});
  EXPECT_EQ(described.status, 0);
  // A new app is stamped with the fixed clock, so kNow appears as its creation time as well as its
  // update time.
  EXPECT_EQ(described.out, appJson("cron", R"(Batch \u003cjobs\u003e)", kNow, kUser) + "\n");
  // Called for its effect: it refills the bodies that Body reads. Without it Body(0) would still
  // be the request that created "jobs".
  s.Seen();
  EXPECT_EQ(Keys(s.Body(0)), (Lines{"description", "name", "sync_integrations"}));
  EXPECT_EQ(s.Body(0).Find("description")->Text(), "Batch <jobs>");

  // The server keeps its state between runs, so "jobs" is still there from the first run of this
  // test.
  auto again = s.Run({"apps", "create", "jobs"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "Error: app jobs already exists\n");
}

TEST(Apps, UpdateReplacesTheDescription) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"apps", "update", "-d", "New words", "web"}),
            (Outcome{0, "Successfully updated app with name web\n", {"PATCH ~/apps/web"}}));
  // The name travels in the path alone and is not repeated in the body.
  EXPECT_EQ(Keys(s.Body(0)), (Lines{"description", "sync_integrations"}));

  // An empty -d is accepted, whereas leaving the flag out is refused before any request (see
  // ValidationFailsBeforeAnyRequest).
  auto empty = s.Run({"apps", "update", "-d", "", "-f", "json", "api"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.out.starts_with(R"({"created_at":"2023-06-01T00:00:00.000Z")")) << empty.out;
  s.Seen();
  EXPECT_EQ(Keys(s.Body(0)), Lines{"sync_integrations"}) << "an empty description is sent as no key";
}

TEST(Apps, DeleteRemovesTheApp) {
  CommandsSandbox s;
  EXPECT_EQ(s.RunSeen({"apps", "delete", "api"}), (Outcome{0, "Successfully deleted app\n", {"DELETE ~/apps/api"}}));
  auto json = s.Run({"apps", "delete", "-f", "json", "web"});
  EXPECT_EQ(json.out, "{}\n");
  // The two deletes removed both seeded apps, so this listing proves that they took effect on the
  // server.
  EXPECT_EQ(s.Run({"apps"}).out, "No apps were found. Try running `qel apps create` to create a new application\n");
}

TEST(Apps, AnswersLackingTheirRecordsPrintEmptyCellsAndTheZeroInstant) {
  CommandsSandbox s;
  // The record has a name and nothing else; the missing time prints as the first instant of year 1
  // and the missing description as blanks.
  s.Answer("GET", "/apps/bare", R"({"app":{"name":"bare"}})");
  EXPECT_EQ(s.Run({"apps", "get", "bare"}).out,
            "Name  Description  Created At                \n"
            "bare               0001-01-01T00:00:00.000Z  \n");
  // Here the app record itself is absent. The table still shows one row, with an empty name, while
  // the JSON output below prints "null".
  s.Answer("GET", "/apps/gone", "{}");
  EXPECT_EQ(s.Run({"apps", "get", "gone"}).out,
            "Name  Description  Created At                \n"
            "                   0001-01-01T00:00:00.000Z  \n");
  s.Answer("GET", "/apps/gone", "{}");
  EXPECT_EQ(s.Run({"apps", "get", "-f", "json", "gone"}).out, "null\n");
  s.Answer("POST", "/apps", "{}");
  // The name in the message is taken from the answer, not from the argument: "x" was asked for,
  // yet nothing follows "name ".
  EXPECT_EQ(s.Run({"apps", "create", "x"}).out, "Successfully created app with name \n");
}

TEST(Apps, TimestampsKeepTheServicesOffsetAndMilliseconds) {
  CommandsSandbox s;
  // The nanoseconds are cut, not rounded: .987654321 becomes .987, where rounding would give .988.
  // The +02:00 offset is kept instead of being converted to UTC, which widens the column to 29
  // characters plus two.
  const std::string answer = R"({"app":{"name":"tz","created_at":"2023-05-01T12:20:30.987654321+02:00"}})";
  s.Answer("GET", "/apps/tz", answer);
  EXPECT_EQ(s.Run({"apps", "get", "tz"}).out,
            "Name  Description  Created At                     \n"
            "tz                 2023-05-01T12:20:30.987+02:00  \n");
  s.Answer("GET", "/apps/tz", answer);
  EXPECT_TRUE(
      s.Run({"apps", "get", "-f", "json", "tz"}).out.starts_with(R"({"created_at":"2023-05-01T12:20:30.987+02:00",)"));
}

// An unknown subcommand gives the usage text and status 1, and the empty request list shows that
// it is not taken for a plain "apps" listing.
TEST(Apps, MisspeltSubcommandPrintsTheListUsage) {
  CommandsSandbox s;
  auto r = s.Run({"apps", "lsit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("Usage: qel apps <subcommand> [options]\n")) << r.out;
  EXPECT_EQ(s.Seen(), Lines{});
}

}  // namespace
}  // namespace qel::testing
