/*
 * Converts bytes to base64 and back with one encoder and one decoder, which the public functions
 * call with the standard or the URL-safe alphabet. Encoding packs three bytes into a 24-bit number
 * and cuts it into four 6-bit indexes; decoding feeds a bit buffer that releases a byte as soon as
 * eight bits are there. Padding is written for the standard alphabet only, but decoding strips it
 * for both.
 */
#include "platform/base64.h"

#include <array>

namespace platform {

namespace {

constexpr std::string_view kStd = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Without the step through unsigned char, a byte above 127 would sign-extend where char is
  // signed and spill over its neighbours' bits.
  auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  std::size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out += alphabet[v >> shift & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The single byte "M" (77) gives the indexes 19 and 16, so "TQ", padded to "TQ==".
    unsigned v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0u);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    if (rest == 2) out += alphabet[v >> 6 & 63];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

Result<std::string> decode(std::string_view text, std::string_view alphabet) {
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t k = 0; k < alphabet.size(); ++k)
    value[static_cast<unsigned char>(alphabet[k])] = static_cast<int>(k);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One character beyond a group of four carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return Fail(NewError("invalid base64 length"));
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value[static_cast<unsigned char>(c)];
    if (v < 0) return Fail(NewError("invalid base64 character"));
    // At most 6 unread bits remain before a shift, so the mask drops only bits already written
    // out. For "TQ", 19 and 16 make 1232; shifting off the 4 spare bits gives 77, "M".
    acc = (acc << 6 | static_cast<unsigned>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(acc >> bits & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) { return encode(bytes, kStd, true); }
std::string Base64UrlEncode(std::string_view bytes) { return encode(bytes, kUrl, false); }
Result<std::string> Base64Decode(std::string_view text) { return decode(text, kStd); }
Result<std::string> Base64UrlDecode(std::string_view text) { return decode(text, kUrl); }

}  // namespace platform
