/*
 * Covers the two halves of the JSON code: a writer that appends escaped text and places commas
 * itself, and a parser whose values serialize back to compact text. Parsing followed by
 * serializing shows what is normalized, namely key order, repeated keys and spacing, and what is
 * kept, namely the spelling of numbers. Malformed input is told apart from a valid value with
 * something after it.
 */
#include <gtest/gtest.h>

#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace platform::json {
namespace {

TEST(JsonWriter, EscapesHtmlAndControlCharacters) {
  std::string out;
  AppendString(out, "<a&b>\n\t\r\b\f\x01\"\\");
  // Newline, tab and carriage return have short escapes, while backspace and form feed get the
  // long numeric form.
  EXPECT_EQ(out, R"("\u003ca\u0026b\u003e\n\t\r\u0008\u000c\u0001\"\\")");
  out.clear();
  AppendString(out, "<a&b>", /*escapeHtml=*/false);
  EXPECT_EQ(out, R"("<a&b>")");
  out.clear();
  // The lone 0xff is not valid UTF-8 and becomes the replacement character. The last three bytes
  // encode U+2028, which is written as an escape.
  AppendString(out, "bad\xff utf8 \xe2\x80\xa8");
  EXPECT_EQ(out, R"("bad\ufffd utf8 \u2028")");
}

TEST(JsonWriter, PlacesCommas) {
  // The writer carries its nesting state from one statement to the next, so no comma is put before
  // a first element or straight after a key.
  Writer w;
  w.BeginObject().Key("a").Int(1).Key("b").BeginArray().String("x").Null().Bool(true).EndArray();
  w.Key("c").BeginObject().EndObject().EndObject();
  EXPECT_EQ(w.str(), R"({"a":1,"b":["x",null,true],"c":{}})");
}

TEST(JsonValue, KeepsNumberTextAndSortsKeys) {
  // Thirty digits exceed both a 64-bit integer and the precision of a double, and -0 would lose
  // its sign as an integer, so numbers have to be kept as text.
  auto v = Parse(R"({"z": 123456789012345678901234567890, "a": [1.5e300, -0, true, null], "m": {"k": "v"}})");
  ASSERT_TRUE(v) << v.error().Text();
  EXPECT_EQ(v->Serialize(), R"({"a":[1.5e300,-0,true,null],"m":{"k":"v"},"z":123456789012345678901234567890})");
}

TEST(JsonValue, RepeatedKeyKeepsLastValue) {
  auto v = Parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Serialize(), R"({"a":2})");
}

TEST(JsonValue, ScalarDocuments) {
  for (const char* text : {"\"s\"", "42", "true", "null"}) {
    auto v = Parse(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(v->Serialize(), text);
  }
}

TEST(JsonValue, RejectsMalformedInput) {
  struct Case {
    const char* name;
    const char* text;
  };
  // A leading zero, as in 01, is not allowed in a JSON number.
  for (const Case& c :
       {Case{"empty", ""}, Case{"blank", "  \n"}, Case{"truncated", "{\"a\":"}, Case{"trailing", "{} x"},
        Case{"bad number", "[01]"}, Case{"bad atom", "[nul]"}, Case{"unterminated string", "\"abc"}}) {
    auto v = Parse(c.text);
    EXPECT_FALSE(v) << c.name;
  }
  EXPECT_EQ(Parse("").error().Text(), "unexpected end of JSON input");
}

// Content after the first value is reported only when that value itself parsed: garbage before
// an object is the document's own fault.
TEST(JsonValue, GarbageBeforeAValueIsNotTrailingContent) {
  const std::string trailing = "invalid JSON: unexpected content after the top-level value";
  // The second text begins with a UTF-8 byte order mark, which is not skipped.
  for (const char* text : {"x{}", "\xef\xbb\xbf{}", "nul {}"}) {
    auto v = Parse(text);
    ASSERT_FALSE(v) << text;
    EXPECT_NE(v.error().Text(), trailing) << text;
    EXPECT_TRUE(v.error().Text().starts_with("invalid JSON: ")) << text << ": " << v.error().Text();
  }
  for (const char* text : {"{} x", "{}{}", "1 2", "null x"}) {
    auto v = Parse(text);
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(v.error().Text(), trailing) << text;
  }
}

TEST(JsonValue, TrailingContentAllowedOnRequest) {
  // Without the option this input fails, as the texts above do.
  auto v = Parse("{\"a\":1} trailing", {.allowTrailing = true});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Serialize(), R"({"a":1})");
}

}  // namespace
}  // namespace platform::json
