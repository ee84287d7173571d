#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::json {
class Writer;
}

namespace platform::openapi {

class Formats;
class JsonIn;

// Whether a key is left out when its value is empty ("written if set") or always written.
enum class Written { IfSet, Always };

// Whether Validate looks into a field at all.
enum class Checked { Yes, No };

// Full runs every check; ContextOnly only visits nested records (context checks of their own,
// of which these records have none).
enum class CheckMode { Full, ContextOnly };

// A key as it stands in a document, closing quote included, laid out for comparing in place:
// its first 16 bytes as two machine words and the bytes of those words that belong to it.
struct KeyPattern {
  std::uint64_t word[2] = {};
  std::uint64_t mask[2] = {};

  static constexpr KeyPattern Of(std::string_view key) {
    KeyPattern p;
    for (std::size_t i = 0; i <= key.size() && i < 16; ++i) {
      const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(i < key.size() ? key[i] : '"'));
      const std::size_t shift = std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
      p.word[i / 8] |= byte << shift;
      p.mask[i / 8] |= std::uint64_t{0xff} << shift;
    }
    return p;
  }
};

// One row of a record's field table, with the operations for the member's type bound in.
// The record is passed as an untyped pointer so that one walker serves every record.
struct FieldOps {
  std::string_view name;  // the member's name, for debugging texts
  std::string_view key;   // the JSON key
  KeyPattern pattern;     // the key for comparing in place
  Written written;
  Checked checked;
  bool (*isEmpty)(const void* record);  // what "written if set" leaves out
  bool (*isZero)(const void* record);   // what a required check rejects
  void (*encode)(const void* record, json::Writer& w);
  Error (*decode)(void* record, JsonIn& in);
  // The member itself when it is a text, which the decoder then fills from a string without
  // escapes directly, sparing decode's round; null for members of other types.
  std::string* (*text)(void* record);
  Error (*check)(const void* record, std::string_view name, const Formats& formats, CheckMode mode);
  void (*debug)(const void* record, std::string& out);
};

// A record's description: its type name, its fields in JSON order, and the text put in front
// of the names of its failures ("body." for request bodies, whose fields sit in the body).
struct TableOps {
  std::string_view name;
  std::span<const FieldOps> fields;
  std::string_view failurePrefix = {};
};

// The walkers that every record shares.
void EncodeRecord(const void* record, const TableOps& table, json::Writer& w);
// The record's failures in field order as one "validation failure list", or no error.
Error CheckRecord(const void* record, const TableOps& table, const Formats& formats, CheckMode mode);
bool RecordIsZero(const void* record, const TableOps& table);
void DebugRecord(const void* record, const TableOps& table, std::string& out);

}  // namespace platform::openapi
