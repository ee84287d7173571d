#pragma once

// The operations every record offers, driven by its field table (see codec.h for the rules of
// each member type). A record is a plain struct with a static Fields():
//
//   struct Principal {
//     std::string Email;
//     std::string Name;
//     static const TableOps& Fields();
//   };
//   const TableOps& Principal::Fields() {
//     static constexpr FieldOps kFields[] = {Field<&Principal::Email>("Email", "email"),
//                                            Field<&Principal::Name>("Name", "name")};
//     static constexpr TableOps kTable{"Principal", kFields};
//     return kTable;
//   }

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"
#include "platform/openapi/codec.h"

namespace platform::openapi {

// Writes a record, list, reference or enumeration as compact JSON into w.
template <class T>
void WriteJSON(json::Writer& w, const T& value) {
  Codec<T>::Encode(value, w);
}

// Compact JSON text: keys in table order, "<", ">" and "&" escaped unless escapeHtml is false.
template <class T>
std::string ToJSON(const T& value, bool escapeHtml = true) {
  json::Writer w(escapeHtml);
  Codec<T>::Encode(value, w);
  return w.Take();
}

inline std::string ToJSON(const json::Value& value, bool escapeHtml = true) { return value.Serialize(escapeHtml); }

// Decodes text into out (which should be fresh: fields the text does not name are kept).
// On failure out may be partly filled.
template <Model R>
Error DecodeInto(std::string_view text, R& out, const DecodeOptions& options = {}) {
  return DecodeDocument(text, &out, R::Fields(), options);
}

template <Model R>
Result<R> Decode(std::string_view text, const DecodeOptions& options = {}) {
  R out;
  if (Error err = DecodeInto(text, out, options)) return Fail(err);
  return out;
}

// A free-form answer: any JSON value with numbers' exact text. options.emptyIsNull makes an
// empty text null; options.paddedInput is not needed.
Result<json::Value> DecodeFreeForm(std::string_view text, const DecodeOptions& options = {});

// Runs the record's checks (see codec.h) with formats, or the default registry when none is
// given; all failures come back as one "validation failure list".
template <Model R>
Error Validate(const R& record, const Formats* formats = nullptr) {
  return CheckRecord(&record, R::Fields(), formats ? *formats : Formats::Default(), CheckMode::Full);
}

template <EnumType E>
Error Validate(const E& value, const Formats* formats = nullptr) {
  return value.Validate(formats);
}

// Visits the nested records as Validate does; these records have no checks that depend on a
// context, so this never fails for them.
template <Model R, class Context>
Error ContextValidate(const R& record, const Context&, const Formats* formats = nullptr) {
  return CheckRecord(&record, R::Fields(), formats ? *formats : Formats::Default(), CheckMode::ContextOnly);
}

// The record's JSON text (HTML characters escaped); an absent record gives an empty text.
template <Model R>
Result<std::string> MarshalBinary(const R& record) {
  return ToJSON(record);
}

template <Model R>
Result<std::string> MarshalBinary(const std::shared_ptr<R>& record) {
  return record ? ToJSON(*record) : std::string();
}

// Decodes data into a fresh record and replaces record with it only when decoding succeeds.
template <Model R>
Error UnmarshalBinary(R& record, std::string_view data) {
  R fresh;
  if (Error err = DecodeInto(data, fresh)) return err;
  record = std::move(fresh);
  return {};
}

// A debugging text naming each field: {Code:5 Details:[] Message:not found}; references
// print as &{...} or <nil>.
template <class T>
std::string DebugString(const T& value) {
  std::string out;
  Codec<T>::Debug(value, out);
  return out;
}

}  // namespace platform::openapi
