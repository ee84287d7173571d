/*
 * Walks a record's field table in order to write, check, zero-test or print it, reaching members
 * only through each entry's functions. The record pointer is untyped, so it must point to the very
 * type that the table describes. The date-time codec and free-form decoding stand apart from that
 * walk.
 */
#include "platform/openapi/model.h"

#include "platform/strings.h"

namespace platform::openapi {

void EncodeRecord(const void* record, const TableOps& table, json::Writer& w) {
  w.BeginObject();
  for (const FieldOps& f : table.fields) {
    // Only IfSet fields can be left out; one written otherwise appears even when empty.
    if (f.written == Written::IfSet && f.isEmpty(record)) continue;
    w.Key(f.key);
    f.encode(record, w);
  }
  w.EndObject();
}

Error CheckRecord(const void* record, const TableOps& table, const Formats& formats, CheckMode mode) {
  std::vector<Error> failures;
  std::string name;
  for (const FieldOps& f : table.fields) {
    if (f.checked == Checked::No) continue;
    // Assigning restarts the name for each field, so earlier keys never pile up behind the prefix.
    name.assign(table.failurePrefix);
    name.append(f.key);
    // A failure is kept and the loop goes on, so later fields are still checked.
    if (Error err = f.check(record, name, formats, mode)) failures.push_back(std::move(err));
  }
  return CompositeValidationError(std::move(failures));
}

bool RecordIsZero(const void* record, const TableOps& table) {
  for (const FieldOps& f : table.fields) {
    if (!f.isZero(record)) return false;
  }
  return true;
}

void DebugRecord(const void* record, const TableOps& table, std::string& out) {
  out += '{';
  bool first = true;
  for (const FieldOps& f : table.fields) {
    if (!first) out += ' ';
    first = false;
    out += f.name;
    out += ':';
    f.debug(record, out);
  }
  out += '}';
}

void Codec<DateTime>::Encode(const DateTime& v, json::Writer& w) {
  std::string text;
  AppendDateTime(text, v);
  w.String(text);
}

Error Codec<DateTime>::Check(const DateTime& v, std::string_view name, const Formats& formats, CheckMode mode) {
  // A zero time passes unchecked, as does any time in ContextOnly mode.
  if (mode != CheckMode::Full || v.IsZero()) return {};
  std::string text = FormatDateTime(v);
  if (formats.Validates("date-time", text)) return {};
  return InvalidFormat(name, "body", "date-time", text);
}

Result<json::Value> DecodeFreeForm(std::string_view text, const DecodeOptions& options) {
  // Text of white space alone counts as empty here.
  if (options.emptyIsNull && TrimSpace(text).empty()) return json::Value();
  return json::Parse(text, {.allowTrailing = options.allowTrailing});
}

}  // namespace platform::openapi
