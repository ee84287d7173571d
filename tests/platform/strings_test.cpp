/*
 * Pins down quoting and UTF-8 decoding on short inputs, malformed sequences beside valid ones.
 * Bytes that form no valid code point are taken one at a time: Quote writes each as \x, and
 * CodePointCount counts each as one.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Quote, EscapesLikeMessagesShowThem) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"\xc2\x85", R"("\u0085")"},
      {"bad\xff", R"("bad\xff")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
  };
  for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.out) << c.out;
}

TEST(DecodeRune, LengthsAndInvalidSequences) {
  char32_t cp = 0;
  EXPECT_EQ(DecodeRune("a", 0, cp), 1u);
  EXPECT_EQ(cp, U'a');
  EXPECT_EQ(DecodeRune("\xf0\x9f\x98\x80", 0, cp), 4u);
  EXPECT_EQ(cp, U'\U0001F600');
  EXPECT_EQ(DecodeRune("\xe2\x82", 0, cp), 0u) << "truncated";
  EXPECT_EQ(DecodeRune("\xe0\x80\x80", 0, cp), 0u) << "overlong";
  EXPECT_EQ(CodePointCount("a\xc3\xa9\xff"), 3u) << "an invalid byte counts as one";
  // 10 letters, 1 two-byte sequence, 9 letters, 1 three-byte sequence and 3 letters make 24.
  EXPECT_EQ(CodePointCount("abcdefghij\xc3\xa9klmnopqrs\xe2\x82\xacxyz"), 24u) << "long ASCII runs between others";
  // The two-byte sequence fills bytes 7 and 8, so it straddles the first block boundary.
  EXPECT_EQ(CodePointCount("abcdefg\xc3\xa9hijklmnop\xff"), 18u) << "a sequence across eight-byte blocks";
}

}  // namespace
}  // namespace platform
