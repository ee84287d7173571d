#include "platform/openapi/list_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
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

std::size_t ValueScan::findBracketed(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, visiting only quotes, backslashes and brackets: '[' and ']' differ
  // from '{' and '}' in one bit, so two comparisons find all four.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i folded = _mm_or_si128(block, caseBit);
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                      _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (escaped_) {
      mask &= ~1u;
      escaped_ = false;
    }
    while (mask != 0) {
      const auto j = static_cast<unsigned>(std::countr_zero(mask));
      mask &= mask - 1;
      if (step(p[i + j])) {
        done_ = true;
        return i + j + 1;
      }
      if (escaped_ && j + 1 < 16) {
        mask &= ~(1u << (j + 1));
        escaped_ = false;
      }
    }
  }
#endif
  for (; i < n; ++i) {
    if (escaped_) {
      escaped_ = false;
      continue;
    }
    if (step(p[i])) {
      done_ = true;
      return i + 1;
    }
  }
  return n;
}

}  // namespace platform::openapi
