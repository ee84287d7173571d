/*
 * Checks the base64 codec in both directions, for the standard alphabet written with padding and
 * for the URL alphabet written without it. One table drives encoding and decoding from the same
 * rows, so each row is a round trip as well as a known answer. The other tests pin what decoding
 * tolerates, that all 256 byte values survive, and which error text a refusal carries.
 */
#include "platform/base64.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Base64, EncodesBothAlphabetsWithTheirPadding) {
  struct Case {
    std::string bytes, standard, url;
  };
  // The bytes fb ff split into the six-bit groups 62, 63 and 60; the alphabets differ only at 62
  // and 63, hence +/8 against -_8.
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "+/8=", "-_8"},
      {std::string("\0\0\0", 3), "AAAA", "AAAA"},
      {"ci:ci-secret", "Y2j6L6gkd8AtfoJ8", "Y2j6L6gkd8AtfoJ8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(Base64UrlEncode(c.bytes), c.url) << c.url;
    EXPECT_EQ(Base64Decode(c.standard), c.bytes) << c.standard;
    EXPECT_EQ(Base64UrlDecode(c.url), c.bytes) << c.url;
  }
}

TEST(Base64, DecodingTakesPaddingOrNotAndEveryByteRoundTrips) {
  EXPECT_EQ(Base64Decode("Zg"), "f");
  EXPECT_EQ(Base64UrlDecode("Zg=="), "f");
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
  EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(all)), all);
}

TEST(Base64, RefusesForeignCharactersAndImpossibleLengths) {
  struct Case {
    std::string text;
    bool url;
    std::string error;
  };
  // Five digits leave one over after a group of four, and its six bits cannot fill a byte.
  const Case cases[] = {
      {"+/8=", true, "invalid base64 character"},     {"-_8", false, "invalid base64 character"},
      {"Zm9v Ym", false, "invalid base64 character"}, {"Zm=9", false, "invalid base64 character"},
      {"A", false, "invalid base64 length"},          {"Zm9vY", true, "invalid base64 length"},
  };
  for (const Case& c : cases) {
    auto decoded = c.url ? Base64UrlDecode(c.text) : Base64Decode(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().Text(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace platform
