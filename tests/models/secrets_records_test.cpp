/*
 * Holds the secrets records to their exact JSON form and the decoder to its edge cases. A table of
 * round trips fixes how dates, lists, maps and odd keys are read and written; loops then build
 * documents that move an escape through texts of many lengths. Further tests cover the lifetime of
 * decoded records, the binary and debug forms, and free-form values that have no fixed record
 * type. Most comparisons are on whole texts, so a change to the writer shows up in many places at
 * once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "internal/clients/tamber_secrets/models/models.h"
#include "record_test_support.h"

namespace qel::clients::models {
namespace {

using qel::testing::Reencode;

// An unset date is written as the first instant of year 1, but an empty date text reads as
// 1970-01-01. Fractions are cut or padded to three digits, so .123456 gives .123 and .5 gives
// .500, and the offset +01:00 is kept rather than turned into UTC.
TEST(SecretsRecords, RoundTrips) {
  // Map keys sort by their bytes: A (0x41), a (0x61), b (0x62), then é, whose UTF-8 form starts
  // with 0xC3. An empty map is left out, while an empty list is written as []. Keys a record does
  // not know vanish, which is how token and secret_access_key drop out of the sync integration
  // answer. After a repeated key, a null clears an earlier reference or list.
  qel::testing::ExpectRoundTrips({
      {"app with only a name gets zero dates and a null list", Reencode<Secrets20221201App>, R"({"name":"web"})",
       R"({"created_at":"0001-01-01T00:00:00.000Z","name":"web","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"})"},
      {"app in full, keys in field order", Reencode<Secrets20221201App>,
       R"({"updated_by":{"type":"USER","email":"u@x"},"updated_at":"2023-05-02T08:00:00.5+01:00","sync_integrations":["gh","aws"],"name":"web","location":{"region":{"region":"us-east-1","provider":"aws"},"project_id":"p1","organization_id":"o1"},"description":"d","created_by":{"name":"n"},"created_at":"2023-05-01T10:20:30.123456Z"})",
       R"({"created_at":"2023-05-01T10:20:30.123Z","created_by":{"name":"n"},"description":"d","location":{"organization_id":"o1","project_id":"p1","region":{"provider":"aws","region":"us-east-1"}},"name":"web","sync_integrations":["gh","aws"],"updated_at":"2023-05-02T08:00:00.500+01:00","updated_by":{"email":"u@x","type":"USER"}})"},
      {"empty list stays empty", Reencode<Secrets20221201App>, R"({"sync_integrations":[]})",
       R"({"created_at":"0001-01-01T00:00:00.000Z","sync_integrations":[],"updated_at":"0001-01-01T00:00:00.000Z"})"},
      {"empty date text is the epoch, null leaves it unset", Reencode<Secrets20221201SecretVersion>,
       R"({"created_at":"","version":null,"created_by":null})", R"({"created_at":"1970-01-01T00:00:00.000Z"})"},
      {"list answer without its key", Reencode<Secrets20221201ListAppsResponse>, "{}", R"({"apps":null})"},
      {"list answer with null items", Reencode<Secrets20221201ListAppSecretVersionsResponse>,
       R"({"versions":[null,{"version":"2"}]})",
       R"({"versions":[null,{"created_at":"0001-01-01T00:00:00.000Z","version":"2"}]})"},
      {"single answer without its record", Reencode<Secrets20221201GetAppResponse>, R"({"app":null})", "{}"},
      {"secret with sync states, keys in byte order", Reencode<Secrets20221201Secret>,
       R"({"name":"DB","latest_version":"3","sync_status":{"b":{"status":"SYNCED"},"A":{},"\u00e9":{"last_error_code":"E"},"a":{"updated_at":"2023-01-01T00:00:00Z"}}})",
       R"({"created_at":"0001-01-01T00:00:00.000Z","latest_version":"3","name":"DB","sync_status":{"A":{"updated_at":"0001-01-01T00:00:00.000Z"},"a":{"updated_at":"2023-01-01T00:00:00.000Z"},"b":{"status":"SYNCED","updated_at":"0001-01-01T00:00:00.000Z"},"é":{"last_error_code":"E","updated_at":"0001-01-01T00:00:00.000Z"}}})"},
      {"empty map is left out", Reencode<Secrets20221201Secret>, R"({"sync_status":{}})",
       R"({"created_at":"0001-01-01T00:00:00.000Z"})"},
      {"open secret carries the value", Reencode<Secrets20221201OpenAppSecretResponse>,
       R"({"secret":{"name":"K","version":{"value":"a<b&c>","version":"1","type":"kv"}}})",
       R"({"secret":{"created_at":"0001-01-01T00:00:00.000Z","name":"K","version":{"created_at":"0001-01-01T00:00:00.000Z","type":"kv","value":"a\u003cb\u0026c\u003e","version":"1"}}})"},
      {"sync integration with connection details", Reencode<Secrets20221201GetSyncIntegrationResponse>,
       R"({"sync_integration":{"name":"s","type":"gh-repo","gh_repo_connection_details":{"owner":"o","repository":"r","installation_id":"7","token":"dropped"},"aws_sm_connection_details":{"role_arn":"arn","secret_access_key":"dropped"}}})",
       R"({"sync_integration":{"aws_sm_connection_details":{"role_arn":"arn"},"created_at":"0001-01-01T00:00:00.000Z","gh_repo_connection_details":{"installation_id":"7","owner":"o","repository":"r"},"name":"s","type":"gh-repo","updated_at":"0001-01-01T00:00:00.000Z"}})"},
      {"status zero value", Reencode<RPCStatus>, "{}", R"({"details":null})"},
      {"status details keep only @type", Reencode<RPCStatus>,
       R"({"code":5,"message":"not found","details":[{"@type":"type.x/Info","reason":"r","meta":{"k":[1,2.5e3,null]}}]})",
       R"({"code":5,"details":[{"@type":"type.x/Info"}],"message":"not found"})"},
      {"null document leaves the record empty", Reencode<RPCStatus>, "null", R"({"details":null})"},
      {"keys are matched case-sensitively", Reencode<Secrets20221201Principal>, R"({"Name":"x","NAME":"y"})", "{}"},
      {"keys are matched whole, not by their start", Reencode<Secrets20221201Principal>,
       R"({"nam":"a","names":"b","name":"c","typ":"d","types":"e","emailtype":"f"})", R"({"name":"c"})"},
      {"long keys are matched whole", Reencode<Secrets20221201SyncIntegration>,
       R"({"aws_sm_connection_detail":{"role_arn":"a"},"aws_sm_connection_detailsX":{"role_arn":"b"},"gh_repo_connection_details":{"owner":"o"}})",
       R"({"created_at":"0001-01-01T00:00:00.000Z","gh_repo_connection_details":{"owner":"o"},"updated_at":"0001-01-01T00:00:00.000Z"})"},
      {"escaped keys are matched by their text", Reencode<Secrets20221201Principal>, R"({"na\u006de":"x"})",
       R"({"name":"x"})"},
      {"repeated key: the last value wins", Reencode<Secrets20221201App>,
       R"({"name":"a","name":"b","created_by":{"name":"p"},"created_by":null,"sync_integrations":["x"],"sync_integrations":null})",
       R"({"created_at":"0001-01-01T00:00:00.000Z","name":"b","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"})"},
      {"escapes in known strings and date-times", Reencode<Secrets20221201SecretVersion>,
       R"({"type":"a\"b\\c\u00e9\n\u003c","created_at":"2023\u002d05-01T10:20:30Z"})",
       R"({"created_at":"2023-05-01T10:20:30.000Z","type":"a\"b\\cé\n\u003c"})"},
      {"unknown keys of every kind are ignored", Reencode<Secrets20221201Principal>,
       R"({"x":{"y":[true,false,null,-1.5e-7,"s\n"]},"email":"e","z":[]})", R"({"email":"e"})"},
  });
}

// Strings without escapes are taken from the input as they stand, found by a scan for the
// closing quote or a backslash in blocks of bytes: an escape at any place of a short or long
// value, and a backslash just past a value's end, must all be seen right.
TEST(SecretsRecords, EscapesAreFoundAtEveryPlaceOfAValue) {
  for (std::size_t length = 1; length <= 19; ++length) {
    // The last round, at equal to length, leaves the text without an escape, so each length is
    // also tried plain.
    for (std::size_t at = 0; at <= length; ++at) {
      std::string plain(length, 'v');
      std::string json = plain;
      std::string want = plain;
      if (at < length) {
        // The two characters \n take the place of one v, while the wanted text gets a single
        // newline. With length 3 and at 1, the JSON holds four characters between the quotes and
        // the name read has three.
        json.replace(at, 1, "\\n");
        want[at] = '\n';
      }
      // The key after the value starts with a backslash escape, right past the closing quote.
      auto p = platform::openapi::Decode<Secrets20221201Principal>(R"({"name":")" + json + R"(","\u0074ype":"t"})");
      ASSERT_TRUE(p) << json;
      EXPECT_EQ(p->Name, want) << json;
      // A wrong end of the value would also upset the key behind it, so the type is checked as
      // well as the name.
      EXPECT_EQ(p->Type, "t") << json;
    }
  }
}

// A text without escapes is found by a scan for its closing quote or a backslash, sixteen bytes
// at a time, and copied as one block when it fits a string's own buffer (15 bytes); a text
// member is filled in the field loop itself. Around those edges, and into a member that
// already holds a value (a repeated key), every text must come out as written.
TEST(SecretsRecords, TextsComeOutWholeAroundTheFastPathsEdges) {
  // Counted from the start of a plain text, the closing quote is byte 16 at length 15, byte 17 at
  // length 16 and byte 48 at length 47, so it falls on both sides of a block's end.
  const std::size_t lengths[] = {0, 1, 14, 15, 16, 17, 31, 32, 33, 47};
  // Each pair holds the form written in the JSON and the text it must read as. The last one grows
  // the result: é takes two bytes in UTF-8, so a text of length 15 with one v replaced reads as 16
  // bytes and no longer fits the string's own buffer.
  const std::string escapes[][2] = {{"\\\"", "\""}, {"\\\\", "\\"}, {"\\u00e9", "\u00e9"}};
  for (std::size_t length : lengths) {
    // The earlier value is absent, too long for the string's own buffer, or short enough for it,
    // so the second value overwrites both kinds of storage.
    for (const std::string& before : {std::string(), std::string(40, 'p'), std::string("q")}) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (const auto& [written, read] : escapes) {
          std::string json(length, 'v');
          std::string want = json;
          if (at < length) {
            json.replace(at, 1, written);
            want.replace(at, 1, read);
          }
          std::string doc = R"({"name":")" + json + R"(","type":"t"})";
          // Dropping the opening brace with substr(1) lets the first name go in front:
          // {"name":"v","type":"t"} becomes {"name":"q","name":"v","type":"t"}.
          if (!before.empty()) doc = R"({"name":")" + before + R"(",)" + doc.substr(1);
          auto p = platform::openapi::Decode<Secrets20221201Principal>(doc);
          ASSERT_TRUE(p) << doc;
          EXPECT_EQ(p->Name, want) << doc;
          EXPECT_EQ(p->Type, "t") << doc;
          // With nothing replaced, the three escapes would give the same document three times. The
          // break leaves just the loop over escapes; the loop over at then ends by its own
          // condition.
          if (at == length) break;  // a text without escape, once
        }
      }
    }
  }
}

// What is not a text without escapes leaves the field loop's short way for the general reader.
TEST(SecretsRecords, TextMembersTakeOtherValuesTheGeneralWay) {
  // A null leaves a text member as it was, unlike a reference or a list, which a later null
  // clears.
  auto kept = platform::openapi::Decode<Secrets20221201Principal>(R"({"name":"x","name":null,"type":"t"})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Name, "x");
  // One wrong value deep inside fails the whole decode, although the first secret is sound.
  auto number = platform::openapi::Decode<Secrets20221201ListAppSecretsResponse>(
      R"({"secrets":[{"name":"a"},{"created_by":{"name":7}}]})");
  ASSERT_FALSE(number);
  // The message names the record type that was asked for, then the path with list positions
  // counted from zero, then the kind expected and the kind found.
  EXPECT_EQ(number.error().Text(),
            "failed to decode Secrets20221201ListAppSecretsResponse: secrets.1.created_by.name: expected a string, got "
            "a number");
}

// Records decoded together share their memory; each stays valid for as long as it is held,
// whatever became of the answer it came in and on whichever thread the others are let go.
TEST(SecretsRecords, RecordsOutliveTheirAnswer) {
  // The email is longer than 15 bytes, so its characters lie outside the string object and the
  // check at the end reads memory that must have outlived the answer.
  std::string json = R"({"secrets":[)";
  for (int i = 0; i < 300; ++i) {
    json += (i > 0 ? "," : "") + std::string(R"({"name":"s)") + std::to_string(i) +
            R"(","created_by":{"email":"someone.with.a.long.address@example.com"}})";
  }
  json += "]}";
  // The answer is held by a shared pointer so that its last reference can be handed to another
  // thread.
  auto answer = std::make_shared<Secrets20221201ListAppSecretsResponse>();
  ASSERT_FALSE(DecodeInto(json, *answer));
  // This holds the principal alone and not the secret around it, so a nested record must keep the
  // shared memory alive by itself.
  std::shared_ptr<Secrets20221201Principal> kept = (*answer->Secrets)[299]->CreatedBy;
  std::shared_ptr<Secrets20221201Secret> first = answer->Secrets->front();
  // The move leaves answer null, so it must not be used from here on, and the reset in the thread
  // drops the last reference. Joining first makes sure the release is over before the kept records
  // are read.
  std::thread([gone = std::move(answer)]() mutable { gone.reset(); }).join();
  EXPECT_EQ(kept->Email, "someone.with.a.long.address@example.com");
  EXPECT_EQ(first->Name, "s0");
}

TEST(SecretsRecords, HtmlEscapingCanBeTurnedOff) {
  Secrets20221201Secret secret;
  secret.Name = "<a&b>";
  EXPECT_EQ(ToJSON(secret, /*escapeHtml=*/false), R"({"created_at":"0001-01-01T00:00:00.000Z","name":"<a&b>"})");
}

TEST(SecretsRecords, ListsAndReferencesAreWrittenAlone) {
  Secrets20221201ListAppsResponse resp;
  // The list is optional: unset it is written as null, and after emplace() it exists with no items
  // and is written as [].
  EXPECT_EQ(ToJSON(resp.Apps), "null");
  resp.Apps.emplace();
  EXPECT_EQ(ToJSON(resp.Apps), "[]");
  auto app = std::make_shared<Secrets20221201App>();
  app->Name = "web";
  resp.Apps->push_back(app);
  EXPECT_EQ(
      ToJSON(resp.Apps),
      R"([{"created_at":"0001-01-01T00:00:00.000Z","name":"web","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"}])");
  // A null reference written alone gives the word null, whereas MarshalBinary gives empty text for
  // one.
  EXPECT_EQ(ToJSON(std::shared_ptr<Secrets20221201App>()), "null");
}

TEST(SecretsRecords, MarshalBinary) {
  Secrets20221201Principal p;
  p.Name = "<n>";
  auto bytes = MarshalBinary(p);
  ASSERT_TRUE(bytes);
  // MarshalBinary takes no flag here and escapes HTML characters.
  EXPECT_EQ(*bytes, R"({"name":"\u003cn\u003e"})");
  auto absent = MarshalBinary(std::shared_ptr<Secrets20221201Principal>());
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, "");
}

TEST(SecretsRecords, UnmarshalBinaryReplacesOnlyOnSuccess) {
  Secrets20221201App app;
  app.Name = "kept";
  app.Description = "also kept";
  // The text breaks off after a complete name, so the new name had been readable before the
  // failure; app must still hold both old values.
  platform::Error err = UnmarshalBinary(app, R"({"name":"new",)");
  ASSERT_TRUE(err);
  EXPECT_EQ(app.Name, "kept");
  EXPECT_EQ(app.Description, "also kept");

  // The new text has no description, and the old one must not survive, so this is a replacement
  // and not a merge.
  ASSERT_FALSE(UnmarshalBinary(app, R"({"name":"new"})"));
  EXPECT_EQ(app.Name, "new");
  EXPECT_EQ(app.Description, "") << "the whole record is replaced";
}

TEST(SecretsRecords, DebugStringNamesEachField) {
  auto status = Decode<RPCStatus>(R"({"code":5,"message":"not found","details":[{"@type":"t"},null]})");
  ASSERT_TRUE(status);
  // Names are those of the C++ members, so @type shows as AtType. A referenced record is marked
  // with & and a null one is shown as <nil>.
  EXPECT_EQ(platform::openapi::DebugString(*status), "{Code:5 Details:[&{AtType:t} <nil>] Message:not found}");
  // Unlike in JSON, zero values are shown, and an unset list appears as [].
  EXPECT_EQ(platform::openapi::DebugString(std::make_shared<RPCStatus>()), "&{Code:0 Details:[] Message:}");
}

TEST(SecretsRecords, FreeFormAnswersKeepNumbersExactly) {
  // The first number is too large for 64 bits and too long for a double to hold exactly, and
  // 1.5E+300 and -0.0 must keep their spelling. The word after the closing brace is accepted
  // because of allowTrailing.
  auto v = platform::openapi::DecodeFreeForm(
      R"({"n":123456789012345678901234567890,"e":1.5E+300,"z":-0.0,"a":[{"b":[]},"<s>",true,null]} trailing)",
      {.allowTrailing = true});
  ASSERT_TRUE(v) << v.error().Text();
  Secrets20221201DeleteAppResponse resp = *v;
  // Members come out sorted by key, although the input had them as n, e, z, a.
  EXPECT_EQ(ToJSON(resp),
            R"({"a":[{"b":[]},"\u003cs\u003e",true,null],"e":1.5E+300,"n":123456789012345678901234567890,"z":-0.0})");

  // Empty input counts as null because emptyIsNull is set; without that option, the same input is
  // a failure, as checked below.
  auto empty = platform::openapi::DecodeFreeForm("", {.emptyIsNull = true});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->IsNull());
  EXPECT_EQ(ToJSON(*empty), "null");
  EXPECT_FALSE(platform::openapi::DecodeFreeForm(""));
  EXPECT_TRUE(platform::openapi::DecodeFreeForm("{}")->Members().empty());
}

}  // namespace
}  // namespace qel::clients::models
