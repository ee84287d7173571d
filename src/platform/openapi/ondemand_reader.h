#pragma once

// The shared pieces of the record decoder over simdjson's on-demand parser; included only by
// decode.cpp, json_in.cpp and list_stream.cpp, which keeps the parser's header out of everything else. The
// on-demand parser is used because it touches less memory than the DOM (no tape of the whole
// document) and reads numbers' exact text where an integer has to be checked.
#include <fmt/format.h>
#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/openapi/json_in.h"
#include "platform/openapi/table.h"
#include "platform/strings.h"

namespace platform::openapi {

namespace od = simdjson::ondemand;

static_assert(kInputPadding == simdjson::SIMDJSON_PADDING);
static_assert(std::is_trivially_copyable_v<od::value> && std::is_trivially_destructible_v<od::value>);

namespace decoding {

// Deeper than any record; bounds the walk over values that no field takes.
inline constexpr int kMaxDepth = 512;

// Payload of a decoding failure while it travels up: where it happened and what it was.
struct DecodeProblem {
  std::string path;
  std::string problem;
};

inline Error problem(std::string text) {
  std::string copy = text;
  return NewErrorWithPayload(std::move(copy), DecodeProblem{"", std::move(text)});
}

inline Error invalid(simdjson::error_code code) {
  return problem(fmt::format("invalid JSON: {}", simdjson::error_message(code)));
}

inline std::string_view kindName(od::json_type type) {
  switch (type) {
    case od::json_type::object:
      return "an object";
    case od::json_type::array:
      return "an array";
    case od::json_type::number:
      return "a number";
    case od::json_type::string:
      return "a string";
    case od::json_type::boolean:
      return "a boolean";
    case od::json_type::null:
      return "null";
  }
  return "a value";
}

inline Error wrongKind(std::string_view expected, od::json_type got) {
  return problem(fmt::format("expected {}, got {}", expected, kindName(got)));
}

inline Error atPath(const Error& err, std::string_view segment) {
  const auto* inner = err.Payload<DecodeProblem>();
  DecodeProblem outer{std::string(segment), inner ? inner->problem : err.Text()};
  if (inner && !inner->path.empty()) {
    outer.path += '.';
    outer.path += inner->path;
  }
  std::string text = fmt::format("{}: {}", outer.path, outer.problem);
  return NewErrorWithPayload(std::move(text), std::move(outer));
}

inline Result<od::json_type> kindOf(od::value& v) {
  od::json_type type;
  if (auto code = v.type().get(type)) return Fail(invalid(code));
  return type;
}

inline Error consumeNull(od::value& v) {
  bool isNull = false;
  if (auto code = v.is_null().get(isNull)) return invalid(code);
  return isNull ? Error{} : invalid(simdjson::N_ATOM_ERROR);
}

// present for a value not of the wanted kind: null, which is consumed, or a failure.
Result<bool> presentOtherwise(od::value& v, od::json_type want, std::string_view what);

// Whether v holds a value of the wanted kind (true) or null, which is consumed (false); any
// other kind fails, naming what was expected. Readers stop on false (null leaves their target
// as it is) and on failure. The wanted kind, the usual case, is told inline.
inline Result<bool> present(od::value& v, od::json_type want, std::string_view what) {
  od::json_type type;
  if (v.type().get(type) == simdjson::SUCCESS && type == want) return true;
  return presentOtherwise(v, want, what);
}

inline std::string_view numberText(od::value& v) { return TrimSpace(v.raw_json_token()); }

// Consumes a value that no field takes, so that malformed content fails as anywhere else.
Error skipValue(od::value& v, int depth);

// Decodes the members of obj into the record that table describes.
Error readFields(od::object& obj, void* record, const TableOps& table, int depth, DecodeScope& scope);

// The length of the text at p up to its first quote or backslash, which must come before the
// end of the input. A string holds no escape exactly when this stops at its closing quote, so
// one pass finds both its end and whether it needs unescaping; the string's token is not
// looked at. Sixteen bytes at a time where SSE2 is (every x86-64): the last block may reach
// fifteen bytes past the stop, which the input's padding covers.
inline std::size_t toQuoteOrBackslash(const char* p) {
#if defined(__SSE2__)
  static_assert(kInputPadding >= 16);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (std::size_t i = 0;; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits))) return i + std::countr_zero(mask);
  }
#else
  std::size_t n = 0;
  while (p[n] != '"' && p[n] != '\\') ++n;
  return n;
#endif
}

// The text of a key as it stands between its quotes, when it holds no escape: it then equals
// the key's value and needs no copy.
inline std::optional<std::string_view> plainKey(const od::raw_json_string& key) {
  // The indexer has made sure that every string is closed.
  const char* p = key.raw();
  const std::size_t n = toQuoteOrBackslash(p);
  if (p[n] != '"') return std::nullopt;
  return std::string_view(p, n);
}

// The contents of a string value that holds no escape, read from the input without copying;
// nothing when the value is no string or holds escapes. The value stays unread: the iterator
// skips it as before, which keeps where a malformed document fails (a string followed by a
// colon, say) as it was.
inline std::optional<std::string_view> plainString(od::value& v) {
  // The indexer has made sure that every string is closed.
  const char* p = v.raw_json_token().data();
  if (*p != '"') return std::nullopt;
  const std::size_t n = toQuoteOrBackslash(p + 1);
  if (p[1 + n] != '"') return std::nullopt;
  return std::string_view(p + 1, n);
}

// Sets out to s, a text without escapes in the padded input. Most texts of a record are short
// enough for a string's own buffer (15 bytes with libstdc++): those are copied as one block
// of that size, which may read past s into the input or its padding, rather than through a
// call that copies an exact length. Longer texts take the general way, apart, so that the
// short way needs no registers saved.
[[gnu::noinline]] inline void setLonger(std::string& out, std::string_view s) { out.assign(s.data(), s.size()); }

inline void setPlain(std::string& out, std::string_view s) {
  constexpr std::size_t kShort = 15;
  static_assert(kInputPadding >= kShort);
  if (s.size() > kShort || out.capacity() < kShort) {
    setLonger(out, s);
    return;
  }
  out.resize_and_overwrite(kShort, [s](char* p, std::size_t) {
    std::memcpy(p, s.data(), kShort);
    return s.size();
  });
}

template <class Object, class OnMember>
Error forEachMember(Object& obj, OnMember&& onMember) {
  for (auto member : obj) {
    od::field field;
    if (auto code = std::move(member).get(field)) return invalid(code);
    std::string_view key;
    if (auto plain = plainKey(field.key())) {
      key = *plain;
    } else if (auto code = field.unescaped_key().get(key)) {
      return invalid(code);
    }
    if (Error err = onMember(key, field.value())) return atPath(err, key);
  }
  return {};
}

template <class OnItem>
Error forEachItem(od::array& arr, OnItem&& onItem) {
  std::size_t index = 0;
  for (auto element : arr) {
    od::value item;
    if (auto code = element.get(item)) return invalid(code);
    if (Error err = onItem(item)) return atPath(err, std::to_string(index));
    ++index;
  }
  return {};
}

}  // namespace decoding

// Builds JsonIn values around the parser's cursors.
struct JsonInAccess {
  static JsonIn Blank(DecodeScope& scope) { return JsonIn(scope); }
  // The cursor is referred to, not copied: it stays where its reader keeps it.
  static void Set(JsonIn& in, od::value& v, int depth) {
    in.value_ = &v;
    in.depth_ = depth;
  }
  static od::value& Value(JsonIn& in) { return *static_cast<od::value*>(in.value_); }
};

}  // namespace platform::openapi
