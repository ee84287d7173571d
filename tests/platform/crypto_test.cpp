/*
 * Checks hashing against known digests, random bytes for length and repetition, and the
 * constant-time comparison for its result only, not for its timing. Several inputs hold a zero
 * byte to prove that lengths are honoured.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/crypto/crypto.h"

namespace platform::crypto {
namespace {

// The loop variable is unsigned so that bytes from 0x80 up cannot give a negative index; 0xba
// becomes "ba".
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST(Crypto, Sha256OfKnownTexts) {
  EXPECT_EQ(hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(Sha256(std::string("a\0b", 3)), Sha256("a"));
}

TEST(Crypto, RandomBytesHaveTheLengthAskedAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto bytes = RandomBytes(32);
    ASSERT_TRUE(bytes) << bytes.error().Text();
    ASSERT_EQ(bytes->size(), 32u);
    // A repeated draw would collapse in the set and leave fewer than 64 entries.
    seen.insert(*bytes);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(RandomBytes(0)->size(), 0u);
}

TEST(Crypto, ConstantTimeEqualsComparesWholeValues) {
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("", "a"));
  // The values differ only after the zero byte, so a comparison that stopped there would call them
  // equal.
  EXPECT_FALSE(ConstantTimeEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
}

}  // namespace
}  // namespace platform::crypto
