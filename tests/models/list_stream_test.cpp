// The list stream against the whole decoder: generated pages of secrets and their mutations,
// each fed in several cuttings, must come out as DecodeDocument decodes the whole text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "models/list_stream_check.h"

namespace qel::testing {
namespace {

using platform::openapi::DecodeOptions;
using Response = clients::models::Secrets20221201ListAppSecretsResponse;

std::string secret(int i) {
  const std::string n = std::to_string(i);
  return R"({"created_at":"2023-05-01T10:20:30.123Z","created_by":{"email":"user)" + n +
         R"(@example.com","name":"user-)" + n + R"(","type":"TYPE_USER"},"latest_version":")" +
         std::to_string(i % 7 + 1) + R"(","name":"SECRET_)" + n +
         R"(","sync_status":{"gh":{"status":"SYNCED"}},"version":{"created_at":)" +
         R"("2023-05-01T10:20:30Z","created_by":{"email":"e","name":"n","type":"TYPE_USER"},"type":"kv","version":"1"}})";
}

std::string secrets(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + secret(i);
  return out;
}

// The options a text is decoded with: the answer's (trailing content allowed, padded or not)
// and the strict ones, each with and without an empty text standing for null.
// The last set is how a received answer is decoded, by its reader and by the list sink alike.
const std::vector<DecodeOptions> kOptions = {{.allowTrailing = true},
                                             {.allowTrailing = true, .paddedInput = true},
                                             {},
                                             {.allowTrailing = true, .emptyIsNull = true},
                                             {.emptyIsNull = true},
                                             {.allowTrailing = true, .emptyIsNull = true, .paddedInput = true}};

// Cuttings: whole, byte by byte, and fixed uneven ones that put piece ends everywhere, in
// pieces both shorter and longer than the scan's blocks of 64 bytes.
const std::vector<std::vector<std::size_t>> kCuttings = {{0}, {1}, {7, 3, 64, 1, 13}, {100, 29}, {300, 131}};

// Compares the stream with the whole decoder for text under every option and cutting.
void expectSame(std::string_view name, std::string_view text) {
  for (const DecodeOptions& options : kOptions) {
    const std::string whole = WholeOutcome<SecretsPage>(text, options);
    for (const auto& cutting : kCuttings) {
      const std::string stream = StreamOutcome<SecretsPage>(text, cutting, options);
      ASSERT_TRUE(SameOutcome(text, options, whole, stream, "SecretsPage"))
          << "stream: " << stream << "\nwhole:  " << whole << "\n"
          << name << " (allowTrailing " << options.allowTrailing << ", emptyIsNull " << options.emptyIsNull
          << ", paddedInput " << options.paddedInput << ", first piece " << cutting.front() << "): " << text;
    }
  }
}

struct Case {
  const char* name;
  std::string text;
};

std::vector<Case> documents() {
  const std::string s0 = secret(0), s1 = secret(1), two = secrets(2);
  return {
      {"plain list", R"({"secrets":[)" + secrets(3) + "]}"},
      {"members around the list",
       R"({"token":"t","owner":{"name":"o"},"secrets":[)" + two + R"(],"total":2,"after":[{"x":"]"}]})"},
      {"unknown members of odd content", R"({"zzz":{"a":[1,2,{"b":"}\"{"}]},"secrets":[)" + s0 + R"(],"y":"[["})"},
      {"white space everywhere", " \n{ \"secrets\" :\t[ \r\n" + s0 + " ,\n " + s1 + " ] , \"total\" : 1 } \n"},
      {"empty list", R"({"secrets":[]})"},
      {"empty list with space", R"({"secrets":[  ]})"},
      {"null list", R"({"secrets":null,"total":1})"},
      {"null elements", R"({"secrets":[null,)" + s0 + R"(, null ,null]})"},
      {"repeated key, last wins", R"({"secrets":[)" + s0 + R"(],"token":"x","secrets":[)" + two + "]}"},
      {"repeated key, null last", R"({"secrets":[)" + s0 + R"(],"secrets":null})"},
      {"key with escapes", R"({"secr\u0065ts":[)" + s0 + "]}"},
      {"key that is almost the list's", R"({"secret":[1],"secretss":[2],"Secrets":[3],"secrets":[)" + s0 + "]}"},
      {"escapes in values", R"({"token":"a\"b\\c\u00e9\n","secrets":[{"name":"x\"y\\}]{[","n\u0061me":"z\u2028"}]})"},
      {"brackets in strings of an element",
       R"({"secrets":[{"created_by":{"email":"}}]]","name":"]}"},"name":"{[{[","latest_version":"]"},)" + s0 + "]}"},
      {"escaped quote before a piece end", R"({"secrets":[{"name":"\\\"\\"},{"name":"\"}"}]})"},
      {"no list", R"({"token":"t"})"},
      {"empty object", "{}"},
      // Wrong kinds and bad values, in elements and elsewhere.
      {"element field of the wrong kind", R"({"secrets":[)" + s0 + R"(,{"name":1}]})"},
      {"bad date-time in an element", R"({"secrets":[)" + s0 + R"(,{"created_at":"yesterday"}]})"},
      {"nested record of the wrong kind", R"({"secrets":[{"created_by":[]}]})"},
      {"map entry of the wrong kind", R"({"secrets":[{"sync_status":{"a":1}}]})"},
      {"element that is a number", R"({"secrets":[)" + s0 + R"(,1]})"},
      {"element that is a string", R"({"secrets":["x"]})"},
      {"element that is a list", R"({"secrets":[[]]})"},
      {"element that is almost null", R"({"secrets":[nul]})"},
      {"element that is more than null", R"({"secrets":[nulll]})"},
      {"list of the wrong kind", R"({"secrets":5})"},
      {"list that is an object", R"({"secrets":{}})"},
      {"list that is a string", R"({"secrets":"[]"})"},
      {"list that is almost null", R"({"secrets":nul})"},
      {"number out of range before the list", R"({"total":3000000000,"secrets":[{"name":1}]})"},
      {"number out of range after a bad element", R"({"secrets":[{"name":1}],"total":3000000000})"},
      {"bad member before the list", R"({"owner":{"name":2},"secrets":[)" + s0 + "]}"},
      {"bad member after the list", R"({"secrets":[)" + s0 + R"(],"owner":{"name":2}})"},
      {"bad element of the first of two lists", R"({"secrets":[{"name":1}],"secrets":[)" + s0 + "]}"},
      {"bad element of the second of two lists", R"({"secrets":[)" + s0 + R"(],"secrets":[null,{"name":1}]})"},
      // The nesting bound falls between these two.
      {"deep unknown member in an element",
       R"({"secrets":[{"x":)" + std::string(509, '[') + std::string(509, ']') + "}]}"},
      {"too deep unknown member in an element",
       R"({"secrets":[{"x":)" + std::string(510, '[') + std::string(510, ']') + "}]}"},
      // Malformed JSON.
      {"comma before the first element", R"({"secrets":[,)" + s0 + "]}"},
      {"comma after the last element", R"({"secrets":[)" + s0 + ",]}"},
      {"two commas", R"({"secrets":[)" + s0 + ",," + s1 + "]}"},
      {"no comma", R"({"secrets":[)" + s0 + " " + s1 + "]}"},
      {"other separator", R"({"secrets":[)" + s0 + ";" + s1 + "]}"},
      {"list closed by a brace", R"({"secrets":[)" + s0 + "}}"},
      {"element closed by a bracket", R"({"secrets":[{"name":"x"]]})"},
      {"element with a missing comma", R"({"secrets":[{"name":"x" "latest_version":"1"}]})"},
      {"element with a trailing comma", R"({"secrets":[{"name":"x",}]})"},
      {"invalid escape in an element", R"({"secrets":[{"name":"\x"}]})"},
      {"invalid escape in the key", R"({"secr\x":[]})"},
      {"control character in an element", "{\"secrets\":[{\"name\":\"a\tb\"}]}"},
      {"invalid UTF-8 in an element", "{\"secrets\":[{\"name\":\"a\xff\"}]}"},
      {"invalid UTF-8 in a good element before a bad one", "{\"secrets\":[{\"name\":\"\xc3\"},{\"name\":1}]}"},
      {"invalid UTF-8 after a bad element", "{\"secrets\":[{\"name\":1},{\"name\":\"\xe2\x82\"}]}"},
      {"invalid UTF-8 in another member", "{\"token\":\"\xc0\xaf\",\"secrets\":[]}"},
      {"invalid UTF-8 in a key", "{\"secrets\xff\":[]}"},
      {"invalid UTF-8 between elements", "{\"secrets\":[" + s0 + "\xff," + s1 + "]}"},
      {"valid UTF-8 across piece ends", "{\"secrets\":[{\"name\":\"\xe2\x82\xac\xf0\x9f\x98\x80\"}]}"},
      {"backslash outside strings in an element", "{\"secrets\":[{\"name\":\\\"x\"}, \n" + s0 + "]}"},
      {"backslash outside strings before the list", "{\"token\":[\\\"x\"],\"secrets\":[" + s0 + ",\n\t" + s1 + "]}"},
      {"malformed object whose first value ends before a brace",
       R"({"token":"ts":[{"na{"token":"ts":[{"name":"a","c}n,ull],"name":"n"}},nl":2})"},
      // Texts the whole decoder reads although they are no JSON: a string value it does not
      // look into is skipped by the brackets after it.
      {"element with a colon after a value and a brace too many", R"({"secrets":[{"name":"a":"b"}},null]})"},
      {"member with a colon after a value and a brace too many", R"({"token":"a":"b"},"total":1})"},
      // A fault before the list that the whole decoder reads past, the list after it.
      {"colon after a value before the list", R"({"token":"t":"o"},"secrets":[)" + s0 + R"(,null],"total":2})"},
      {"colon missing after the key", R"({"secrets" [)" + s0 + "]}"},
      {"letter right after the list", R"({"secrets":[]k,"total":2})"},
      {"comma missing after the list", R"({"secrets":[)" + s0 + R"(] "total":1})"},
      {"member without a key", R"({"secrets":[],:1})"},
      {"comma before the first member", R"({,"secrets":[]})"},
      // Trailing content and other top levels.
      {"trailing space", R"({"secrets":[]}   )"},
      {"trailing word", R"({"secrets":[)" + s0 + "]} x"},
      {"trailing object", R"({"secrets":[]}{"secrets":[1]})"},
      {"trailing brace", R"({"secrets":[)" + s0 + "]}}"},
      {"trailing invalid UTF-8", "{\"secrets\":[]}\xff"},
      {"top-level list", "[" + s0 + "]"},
      {"top-level string", R"("secrets")"},
      {"top-level number", "12"},
      {"top-level null", "null"},
      {"top-level true", " true "},
      {"top-level word", "nothing"},
      {"vertical tab before", "\v{\"secrets\":[]}"},
      {"empty", ""},
      {"blank", " \n\t "},
  };
}

TEST(ListStream, DecodesAsTheWholeDecoder) {
  for (const Case& c : documents()) expectSame(c.name, c.text);
}

// A text cut short anywhere, as a truncated answer is.
TEST(ListStream, TruncatedTextDecodesAsTheWholeDecoder) {
  const std::vector<std::string> texts = {
      R"({"token":"t","secrets":[)" + secrets(2) + R"(,null],"total":2})",
      R"({"secrets":[{"name":"a\"}\\"},{"name":1}],"owner":{"name":"o"}})",
      R"({"secr\u0065ts":[ )" + secret(3) + R"( ],"secrets":nu)" + "ll}",
  };
  for (const std::string& text : texts) {
    for (std::size_t n = 0; n <= text.size(); ++n) expectSame("prefix of " + std::to_string(n), text.substr(0, n));
  }
}

// The typed response of `qel secrets` with cuttings of random sizes.
TEST(ListStream, ListAppSecretsAnswerInRandomPieces) {
  const std::string text = R"({"secrets":[)" + secrets(40) + "]}";
  const DecodeOptions options{.allowTrailing = true};
  const std::string whole = WholeOutcome<Response>(text, options);
  ASSERT_TRUE(whole.starts_with("ok: ")) << whole;
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::size_t> sizes;
    for (std::size_t at = 0; at < text.size();) {
      sizes.push_back(std::uniform_int_distribution<std::size_t>(1, 300)(random));
      at += sizes.back();
    }
    ASSERT_EQ(StreamOutcome<Response>(text, sizes, options, round % 2 == 1), whole) << "round " << round;
  }
}

// Single bytes of a page changed to characters that matter to JSON: whatever the whole
// decoder makes of the result, the stream makes of it too.
TEST(ListStream, MutatedTextDecodesAsTheWholeDecoder) {
  const std::string base = R"({"token":"t","secrets":[)" + secrets(2) + R"(,null],"total":2})";
  const std::string replacements = "{}[]\",:\\ n1x\xff";
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    std::string text = base;
    for (int k = 0; k < 1 + round % 3; ++k) {
      text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random)] =
          replacements[std::uniform_int_distribution<std::size_t>(0, replacements.size() - 1)(random)];
    }
    expectSame("mutation " + std::to_string(round), text);
  }
}

}  // namespace
}  // namespace qel::testing
