#pragma once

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

// One row of a record's field table, with the operations for the member's type bound in.
// The record is passed as an untyped pointer so that one walker serves every record.
struct FieldOps {
  std::string_view name;  // the member's name, for debugging texts
  std::string_view key;   // the JSON key
  Written written;
  Checked checked;
  bool (*isEmpty)(const void* record);  // what "written if set" leaves out
  bool (*isZero)(const void* record);   // what a required check rejects
  void (*encode)(const void* record, json::Writer& w);
  Error (*decode)(void* record, JsonIn& in);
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
