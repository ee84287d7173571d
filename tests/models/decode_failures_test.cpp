/*
 * Feeds wrong or broken JSON to the record decoders and pins down what they report. A table pairs
 * an input with the complete error text, which names the record and the dotted path to the bad
 * value. Other tests cover syntax errors inside members, the options used for response bodies, and
 * the limit on nesting. Most inputs go through Reencode, which decodes a text as the given record
 * and returns it written out again, or the error. The options test calls DecodeInto directly,
 * because it needs to pass options and inspect the filled record.
 */
#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/models/models.h"
#include "record_test_support.h"

namespace qel::clients::models {
namespace {

using qel::testing::Reencode;

// One row of the table: a decoder, its input and the error expected from it.
struct FailureCase {
  const char* name;
  // Reencode for the record type of the row; the common signature lets one table mix several
  // record types.
  std::function<platform::Result<std::string>(std::string_view)> decode;
  const char* in;
  // The whole message, compared for equality, so rewording any part of it, including the JSON
  // parser's own wording, breaks the row.
  const char* text;
};

TEST(DecodeFailures, WrongKindsNameThePathOfTheValue) {
  // List positions in a path count from 0, so the second secret is "secrets.1", and map entries
  // appear by key, as in "sync_status.gh". Integers are judged by their spelling as well as their
  // value: 1.0 is refused although it is whole. 2147483648 is one more than a 32-bit integer can
  // hold, and gets the range message instead of the kind message.
  const FailureCase cases[] = {
      {"string", Reencode<Secrets20221201App>, R"({"name":5})",
       "failed to decode Secrets20221201App: name: expected a string, got a number"},
      {"date-time kind", Reencode<Secrets20221201App>, R"({"created_at":1})",
       "failed to decode Secrets20221201App: created_at: expected a date-time string, got a number"},
      {"date-time text", Reencode<Secrets20221201App>, R"({"updated_at":"yesterday"})",
       R"(failed to decode Secrets20221201App: updated_at: parsing time "yesterday": not a valid date-time)"},
      {"list", Reencode<Secrets20221201App>, R"({"sync_integrations":{}})",
       "failed to decode Secrets20221201App: sync_integrations: expected an array, got an object"},
      {"list item", Reencode<Secrets20221201App>, R"({"sync_integrations":["a",1]})",
       "failed to decode Secrets20221201App: sync_integrations.1: expected a string, got a number"},
      {"nested record", Reencode<Secrets20221201App>, R"({"location":"here"})",
       "failed to decode Secrets20221201App: location: expected an object, got a string"},
      {"deep path", Reencode<Secrets20221201ListAppSecretsResponse>,
       R"({"secrets":[{},{"version":{"created_by":{"email":true}}}]})",
       "failed to decode Secrets20221201ListAppSecretsResponse: secrets.1.version.created_by.email: expected a string, "
       "got a boolean"},
      {"map entry", Reencode<Secrets20221201Secret>, R"({"sync_status":{"gh":{"status":[]}}})",
       "failed to decode Secrets20221201Secret: sync_status.gh.status: expected a string, got an array"},
      {"map", Reencode<Secrets20221201Secret>, R"({"sync_status":[]})",
       "failed to decode Secrets20221201Secret: sync_status: expected an object, got an array"},
      {"integer from a string", Reencode<RPCStatus>, R"({"code":"5"})",
       "failed to decode RPCStatus: code: expected a 32-bit integer, got a string"},
      {"integer from a fraction", Reencode<RPCStatus>, R"({"code":1.0})",
       "failed to decode RPCStatus: code: expected a 32-bit integer, got the number 1.0"},
      {"integer from an exponent", Reencode<RPCStatus>, R"({"code":1e2})",
       "failed to decode RPCStatus: code: expected a 32-bit integer, got the number 1e2"},
      {"integer out of range", Reencode<RPCStatus>, R"({"code":2147483648})",
       "failed to decode RPCStatus: code: the number 2147483648 does not fit in a 32-bit integer"},
      {"integer far out of range", Reencode<RPCStatus>, R"({"code":-123456789012345678901234567890})",
       "failed to decode RPCStatus: code: the number -123456789012345678901234567890 does not fit in a 32-bit integer"},
      {"document of the wrong kind", Reencode<RPCStatus>, "[]",
       "failed to decode RPCStatus: expected an object, got an array"},
      {"scalar document", Reencode<RPCStatus>, R"("x")",
       "failed to decode RPCStatus: expected an object, got a string"},
      // The kind is guessed from the first character; what does not parse is invalid JSON.
      {"word that is no boolean", Reencode<RPCStatus>, "this",
       "failed to decode RPCStatus: invalid JSON: Problem while parsing an atom starting with the letter 't'"},
      {"dash that is no number", Reencode<RPCStatus>, "-x",
       "failed to decode RPCStatus: invalid JSON: Problem while parsing a number"},
      {"unclosed string", Reencode<RPCStatus>, R"("abc)",
       "failed to decode RPCStatus: invalid JSON: A string is opened, but never closed."},
      {"empty text", Reencode<RPCStatus>, " \n", "failed to decode RPCStatus: unexpected end of JSON input"},
      {"content after the value", Reencode<RPCStatus>, "{} {}",
       "failed to decode RPCStatus: invalid JSON: unexpected content after the top-level value"},
  };
  for (const FailureCase& c : cases) {
    auto out = c.decode(c.in);
    // The message is built only when the assertion fails, which is when out holds a value, so the
    // dereference is valid.
    ASSERT_FALSE(out) << c.name << " decoded as " << *out;
    EXPECT_EQ(out.error().Text(), c.text) << c.name;
  }
}

TEST(DecodeFailures, MalformedJsonFailsAlsoWhereNoFieldLooks) {
  // Many of the faults sit in the member "x", which has to be checked even though its value is not
  // kept. Others break the structure around "name", or put a raw control character or a byte that
  // is not UTF-8 inside a string.
  const char* texts[] = {
      R"({"name":"a",})",
      R"({"name" "a"})",
      R"({"name":"a")",
      R"({"name":"a"]})",
      R"({"x":tru,"name":"a"})",
      R"({"x":[1,nul],"name":"a"})",
      R"({"x":{"y":01},"name":"a"})",
      R"({"x":-,"name":"a"})",
      R"({"x":"\q","name":"a"})",
      R"({"x":[1,2}})",
      R"({"created_by":{"name":"a",}})",
      "{\"name\":\"\xff\"}",
      "{\"name\":\"a\x01b\"}",
      R"({"code":5x})",
  };
  for (const char* text : texts) {
    auto out = Reencode<Secrets20221201App>(text);
    EXPECT_FALSE(out) << text << " decoded as " << *out;
  }
  // The same text as the last one above, now for a record that reads "code" as an integer, so the
  // error has to carry the field's path.
  auto status = Reencode<RPCStatus>(R"({"code":5x})");
  ASSERT_FALSE(status);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // parser's wording after it is left open.
  EXPECT_EQ(status.error().Text().rfind("failed to decode RPCStatus: code: invalid JSON:", 0), 0u)
      << status.error().Text();
}

TEST(DecodeFailures, OptionsForResponseBodies) {
  using platform::openapi::DecodeOptions;
  RPCStatus status;
  // DecodeInto returns an error, so false means success. With emptyIsNull a blank body counts as
  // null and is accepted; without it, the empty text two lines below is an error.
  EXPECT_FALSE(DecodeInto("", status, DecodeOptions{.emptyIsNull = true}));
  EXPECT_FALSE(DecodeInto("  ", status, DecodeOptions{.emptyIsNull = true}));
  EXPECT_TRUE(DecodeInto("", status));

  // Decoding stops after the first value: neither the second object nor the word that is no JSON
  // causes an error or overwrites Message.
  ASSERT_FALSE(
      DecodeInto(R"({"message":"first"} {"message":"second"} garbage)", status, DecodeOptions{.allowTrailing = true}));
  EXPECT_EQ(status.Message, "first");

  // A caller that owns a buffer with room past the text lets the decoder read it in place.
  std::string body = R"({"code":7})";
  // Taken before the resize, because the view passed to the decoder must end where the JSON ends.
  const std::size_t size = body.size();
  body.resize(size + platform::openapi::kInputPadding, ' ');
  RPCStatus padded;
  // The view is made after the resize, which may move the buffer. It covers only the text, while
  // the kInputPadding bytes behind it stay readable, as paddedInput promises.
  ASSERT_FALSE(DecodeInto(std::string_view(body).substr(0, size), padded, DecodeOptions{.paddedInput = true}));
  EXPECT_EQ(padded.Code, 7);
}

TEST(DecodeFailures, DeeplyNestedUnknownValuesAreBounded) {
  // The brackets are balanced, so the depth alone makes this text fail.
  std::string deep = R"({"x":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_FALSE(Reencode<Secrets20221201Principal>(deep));
  std::string fine = R"({"x":)" + std::string(100, '[') + std::string(100, ']') + R"(,"name":"n"})";
  auto out = Reencode<Secrets20221201Principal>(fine);
  ASSERT_TRUE(out) << out.error().Text();
  // At 100 levels the unknown member is skipped and the field after it is still read; "x" is not
  // written back.
  EXPECT_EQ(*out, R"({"name":"n"})");
}

}  // namespace
}  // namespace qel::clients::models
