#include <fmt/format.h>

#include <cstring>
#include <span>

#include "platform/json/value.h"
#include "platform/openapi/ondemand_reader.h"

namespace platform::openapi {

namespace decoding {

namespace {

// The field in [from, to) whose key is key, or null.
const FieldOps* findField(const FieldOps* from, const FieldOps* to, std::string_view key) {
  for (const FieldOps* f = from; f != to; ++f) {
    if (f->key.size() == key.size() && f->key == key) return f;
  }
  return nullptr;
}

// Whether the key text between its quotes, starting at raw, is exactly the field's key. The
// input is padded, so the first 16 bytes are compared as two words even where the key ends
// sooner; a longer key's rest byte by byte, which stops at the key's closing quote.
bool rawKeyIs(const char* raw, const FieldOps& f) {
  static_assert(kInputPadding >= 16);
  std::uint64_t w[2];
  std::memcpy(&w[0], raw, sizeof w[0]);
  std::memcpy(&w[1], raw + sizeof w[0], sizeof w[1]);
  if ((((w[0] ^ f.pattern.word[0]) & f.pattern.mask[0]) | ((w[1] ^ f.pattern.word[1]) & f.pattern.mask[1])) != 0) {
    return false;
  }
  const std::size_t n = f.key.size();
  if (n < sizeof w) return true;  // the closing quote was part of the words
  for (std::size_t i = sizeof w; i < n; ++i) {
    if (raw[i] != f.key[i]) return false;
  }
  return raw[n] == '"';
}

// The field of a key that matched no field in place, found by its unescaped text, which is
// given through key; null for a key of no field.
Result<const FieldOps*> otherField(od::field& field, std::span<const FieldOps> fields, std::string_view& key) {
  if (auto plain = plainKey(field.key())) {
    key = *plain;
  } else if (auto code = field.unescaped_key().get(key)) {
    return Fail(invalid(code));
  }
  return findField(fields.data(), fields.data() + fields.size(), key);
}

// The field of [begin, end) whose key is the one at raw, compared in place, looking from
// expected to the end and then from the start; null when no key matches as it stands.
const FieldOps* fieldAt(const char* raw, const FieldOps* begin, const FieldOps* end, const FieldOps* expected) {
  if (begin == end) return nullptr;
  const FieldOps* const first = expected == end ? begin : expected;
  const FieldOps* f = first;
  do {
    if (rawKeyIs(raw, *f)) return f;
    if (++f == end) f = begin;
  } while (f != first);
  return nullptr;
}

}  // namespace

Error skipValue(od::value& v, int depth) {
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  auto kind = kindOf(v);
  if (!kind) return kind.error();
  switch (*kind) {
    case od::json_type::object: {
      od::object obj;
      if (auto code = v.get_object().get(obj)) return invalid(code);
      return forEachMember(obj, [depth](std::string_view, od::value& m) { return skipValue(m, depth + 1); });
    }
    case od::json_type::array: {
      od::array arr;
      if (auto code = v.get_array().get(arr)) return invalid(code);
      return forEachItem(arr, [depth](od::value& item) { return skipValue(item, depth + 1); });
    }
    case od::json_type::string: {
      std::string_view s;
      if (auto code = v.get_string().get(s)) return invalid(code);
      return {};
    }
    case od::json_type::number:
      return json::IsNumberText(numberText(v)) ? Error{} : invalid(simdjson::NUMBER_ERROR);
    case od::json_type::boolean: {
      bool b = false;
      if (auto code = v.get_bool().get(b)) return invalid(code);
      return {};
    }
    case od::json_type::null:
      return consumeNull(v);
  }
  return {};
}

Error readFields(od::object& obj, void* record, const TableOps& table, int depth, DecodeScope& scope) {
  if (depth > kMaxDepth) return invalid(simdjson::DEPTH_ERROR);
  JsonIn in = JsonInAccess::Blank(scope);
  const FieldOps* const begin = table.fields.data();
  const FieldOps* const end = begin + table.fields.size();
  // Services send the keys in the order of the table, so each key is first looked for just
  // after the previous one's field (past the last, the search starts over from the first).
  const FieldOps* expected = begin;
  for (auto member : obj) {
    if (auto code = member.error()) return invalid(code);
    od::field& field = member.value_unsafe();
    // Keys are compared in place; only a key that holds escapes or names no field is read.
    const FieldOps* f = fieldAt(field.key().raw(), begin, end, expected);
    if (f == nullptr) {
      std::string_view key;
      auto other = otherField(field, table.fields, key);
      if (!other) return other.error();
      f = *other;
      if (f == nullptr) {
        if (Error err = skipValue(field.value(), depth + 1)) return atPath(err, key);
        continue;
      }
    }
    expected = f + 1;
    // Texts without escapes, most values of most records, go straight into their members.
    if (f->text != nullptr) {
      if (auto plain = plainString(field.value())) {
        setPlain(*f->text(record), *plain);
        continue;
      }
    }
    JsonInAccess::Set(in, field.value(), depth + 1);
    if (Error err = f->decode(record, in)) return atPath(err, f->key);
  }
  return {};
}

}  // namespace decoding

using namespace decoding;

namespace {

// Whether the scalar of the given kind at the top of doc fails to parse.
simdjson::error_code scalarError(od::document& doc, od::json_type type, std::string_view text) {
  switch (type) {
    case od::json_type::boolean:
      if (!doc.get_bool().error()) return simdjson::SUCCESS;
      return TrimSpace(text).starts_with('f') ? simdjson::F_ATOM_ERROR : simdjson::T_ATOM_ERROR;
    case od::json_type::number:
      return doc.get_number().error();
    case od::json_type::string:
      return doc.get_string().error();
    default:
      return simdjson::SUCCESS;
  }
}

// Parses text (which must be padded as the options say) and decodes its first value into the
// record; reports through trailing whether tokens follow that value.
Error decodeValue(std::string_view text, void* record, const TableOps& table, bool padded, bool& trailing) {
  od::parser parser;
  od::document doc;
  simdjson::padded_string copy;
  simdjson::error_code code;
  if (padded) {
    code = parser.iterate(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING).get(doc);
  } else {
    copy = simdjson::padded_string(text);
    code = parser.iterate(copy).get(doc);
  }
  if (code) return invalid(code);
  od::json_type type;
  if (auto c = doc.type().get(type)) return invalid(c);
  if (type == od::json_type::null) {
    bool isNull = false;
    if (auto c = doc.is_null().get(isNull)) return invalid(c);
    if (!isNull) return invalid(simdjson::N_ATOM_ERROR);
  } else if (type == od::json_type::object) {
    od::object obj;
    if (auto c = doc.get_object().get(obj)) return invalid(c);
    DecodeScope scope;
    if (Error err = readFields(obj, record, table, 1, scope)) return err;
  } else {
    // The kind is only guessed from the first character, so "this is no JSON" would pass for a
    // boolean: a scalar that does not parse is reported as the invalid JSON it is.
    if (simdjson::error_code c = scalarError(doc, type, text)) return invalid(c);
    return wrongKind("an object", type);
  }
  const char* next = nullptr;
  trailing = doc.current_location().get(next) == simdjson::SUCCESS;
  return {};
}

Error decodeText(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options) {
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return options.emptyIsNull ? Error{} : problem("unexpected end of JSON input");
  const Error unexpected = problem("invalid JSON: unexpected content after the top-level value");
  bool trailing = false;
  // The parser takes an object only when the text ends with its closing brace, which is the
  // usual case: then the whole text is parsed at once.
  if (trimmed.back() == '}') {
    Error err = decodeValue(text, record, table, options.paddedInput, trailing);
    if (!err) return trailing && !options.allowTrailing ? unexpected : Error{};
    if (!options.allowTrailing) return err;
  }
  // Something follows the first value, or the text is no object: cut the first value out.
  std::size_t length = json::FirstValueLength(text);
  if (!options.allowTrailing && !TrimSpace(text.substr(length)).empty()) return unexpected;
  // A prefix of a padded text is padded too: the rest of the text follows it.
  return decodeValue(text.substr(0, length), record, table, options.paddedInput, trailing);
}

}  // namespace

Error DecodeDocument(std::string_view text, void* record, const TableOps& table, const DecodeOptions& options) {
  Error err = decodeText(text, record, table, options);
  if (!err) return {};
  const auto* p = err.Payload<DecodeProblem>();
  std::string where = p && !p->path.empty() ? p->path + ": " : "";
  return NewError(fmt::format("failed to decode {}: {}{}", table.name, where, p ? p->problem : err.Text()));
}

}  // namespace platform::openapi
