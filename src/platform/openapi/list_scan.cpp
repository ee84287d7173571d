#include "platform/openapi/list_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <string_view>

namespace platform::openapi {

ValueScan ValueScan::Starting(char first) {
  ValueScan s;
  s.scalar_ = first != '{' && first != '[' && first != '"';
  return s;
}

ValueScan ValueScan::String() {
  ValueScan s;
  s.inString_ = true;
  return s;
}

std::size_t ValueScan::Find(const char* p, std::size_t n) {
  if (done_) return 0;
  return scalar_ ? findScalar(p, n) : findBracketed(p, n);
}

std::size_t ValueScan::findScalar(const char* p, std::size_t n) {
  constexpr std::string_view kEnds = " \t\n\r,]}[{\"";
  for (std::size_t i = 0; i < n; ++i) {
    if (kEnds.find(p[i]) != std::string_view::npos) {
      done_ = true;
      return i;
    }
  }
  return n;
}

#if defined(__SSE2__)

namespace {

// Where the quotes, backslashes, opening and closing brackets of 64 bytes are, a bit each.
struct Marks {
  std::uint64_t quote = 0, backslash = 0, open = 0, close = 0;
};

Marks marksOf(const char* p) {
  // '[' and ']' differ from '{' and '}' in one bit, so two comparisons find all four.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  Marks m;
  for (int k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i folded = _mm_or_si128(block, caseBit);
    const auto bits = [&](__m128i eq) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * k);
    };
    m.quote |= bits(_mm_cmpeq_epi8(block, quote));
    m.backslash |= bits(_mm_cmpeq_epi8(block, backslash));
    m.open |= bits(_mm_cmpeq_epi8(folded, open));
    m.close |= bits(_mm_cmpeq_epi8(folded, close));
  }
  return m;
}

// Each bit set when an odd number of bits up to and including it are set in x.
std::uint64_t prefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

}  // namespace

#endif

std::size_t ValueScan::findBracketed(const char* p, std::size_t n) {
  std::size_t i = 0;
  // A container's opening bracket, which puts the scan inside it.
  if (depth_ == 0 && !inString_ && n > 0) {
    step(p[0]);
    i = 1;
  }
#if defined(__SSE2__)
  // Sixteen bytes at a time per comparison, 64 at a time in all, inside a container: which
  // bytes lie in strings follows from the quotes alone when the block holds no backslash (the
  // usual case), and only the brackets outside strings are then visited. A block with a
  // backslash, and the bytes of a text's last block, go byte by byte.
  for (; depth_ > 0 && i + 64 <= n; i += 64) {
    const Marks m = marksOf(p + i);
    if (m.backslash != 0 || escaped_) {
      if (const std::size_t end = bytewise(p + i, 64); end != kNotYet) return i + end;
      continue;
    }
    const std::uint64_t inside = prefixXor(m.quote) ^ (inString_ ? ~std::uint64_t{0} : 0);
    inString_ = (inside >> 63) != 0;
    const std::uint64_t opens = m.open & ~inside;
    std::uint64_t brackets = opens | (m.close & ~inside);
    while (brackets != 0) {
      const auto j = static_cast<unsigned>(std::countr_zero(brackets));
      brackets &= brackets - 1;
      if ((opens >> j) & 1) {
        ++depth_;
      } else if (--depth_ == 0) {
        done_ = true;
        return i + j + 1;
      }
    }
  }
#endif
  if (const std::size_t end = bytewise(p + i, n - i); end != kNotYet) return i + end;
  return n;
}

std::size_t ValueScan::bytewise(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (escaped_) {
      escaped_ = false;
      continue;
    }
    if (step(p[i])) {
      done_ = true;
      return i + 1;
    }
  }
  return kNotYet;
}

}  // namespace platform::openapi
