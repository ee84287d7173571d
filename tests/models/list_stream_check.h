#pragma once

// The differential property of the list stream: for a text and a way of cutting it into pieces,
// the stream's outcome is the whole decoder's. Shared by the tests and the fuzz target.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/clients/tamber_secrets/models/models.h"
#include "platform/json/value.h"
#include "platform/openapi/list_stream.h"
#include "platform/openapi/model.h"

namespace qel::testing {

// A page of secrets with members around the list, to see that they are kept.
struct SecretsPage {
  std::string Token;
  platform::openapi::List<clients::models::Secrets20221201Secret> Secrets;
  std::int32_t Total = 0;
  std::shared_ptr<clients::models::Secrets20221201Principal> Owner;

  static const platform::openapi::TableOps& Fields() {
    using platform::openapi::Field;
    using T = SecretsPage;
    static constexpr platform::openapi::FieldOps kFields[] = {
        Field<&T::Token>("Token", "token"),
        Field<&T::Secrets>("Secrets", "secrets"),
        Field<&T::Total>("Total", "total"),
        Field<&T::Owner>("Owner", "owner"),
    };
    static constexpr platform::openapi::TableOps kTable{"SecretsPage", kFields};
    return kTable;
  }
};

// A decoding's outcome as one text: the error, or the record without its list and the list's
// elements (as JSON each) apart.
template <class R>
std::string Outcome(const platform::Error& err, R& record, const std::optional<std::vector<std::string>>& list) {
  if (err) return "error: " + err.Text();
  std::string out = "ok: " + platform::openapi::ToJSON(record) + " list:";
  if (!list) return out + " absent";
  for (const std::string& e : *list) out += " " + e;
  return out;
}

// The whole decoder's outcome for text (followed by spaces when the options say it is padded,
// as a received body is).
template <class R>
std::string WholeOutcome(std::string_view text, const platform::openapi::DecodeOptions& options) {
  R record;
  std::string padded(text);
  padded.append(platform::openapi::kInputPadding, ' ');
  const std::string_view input = options.paddedInput ? std::string_view(padded).substr(0, text.size()) : text;
  platform::Error err = platform::openapi::DecodeDocument(input, &record, R::Fields(), options);
  std::optional<std::vector<std::string>> list;
  if (record.Secrets) {
    list.emplace();
    for (const auto& e : *record.Secrets) list->push_back(e ? platform::openapi::ToJSON(*e) : "null");
  }
  record.Secrets.reset();
  return Outcome(err, record, list);
}

// The stream's outcome for text fed in pieces of the given sizes, in turn (the last size
// repeats; a size of 0 stands for the rest of the text). Fed twice, with a Reset between, when
// twice is set, to see that a reset forgets everything.
template <class R>
std::string StreamOutcome(std::string_view text, const std::vector<std::size_t>& sizes,
                          const platform::openapi::DecodeOptions& options, bool twice = false) {
  using Element = typename std::remove_cvref_t<decltype(*std::declval<R>().Secrets->front())>;
  R record;
  std::optional<std::vector<std::string>> list;
  bool listStaysAbsent = true;
  platform::openapi::RecordListStream<R, Element> stream(
      record, "secrets",
      [&](bool present) {
        list.reset();
        if (present) list.emplace();
      },
      [&](const Element* e) {
        if (!list) listStaysAbsent = false;  // an element outside an array
        if (list) list->push_back(e ? platform::openapi::ToJSON(*e) : "null");
      },
      options);
  platform::Error err;
  for (int round = twice ? 2 : 1; round > 0; --round) {
    list.reset();
    stream.Reset();
    std::size_t at = 0;
    for (std::size_t k = 0; at < text.size(); ++k) {
      std::size_t n = sizes.empty() ? 0 : sizes[k < sizes.size() ? k : sizes.size() - 1];
      if (n == 0 || n > text.size() - at) n = text.size() - at;
      // Each piece is a copy of its own, so that nothing can read past its end unseen.
      const std::string piece(text.substr(at, n));
      stream.Feed(piece);
      at += n;
    }
    err = stream.Finish();
  }
  if (!err && record.Secrets) listStaysAbsent = false;
  if (!listStaysAbsent) return "the list member was filled";
  return Outcome(err, record, list);
}

// Whether the stream's outcome is the whole decoder's. The one allowed difference: a text that
// is no JSON at all, whose list the whole decoder reads nonetheless, is refused by the stream.
inline bool SameOutcome(std::string_view text, const platform::openapi::DecodeOptions& options,
                        const std::string& whole, const std::string& stream, std::string_view record) {
  if (stream == whole) return true;
  const std::string refused = "error: failed to decode " + std::string(record) +
                              ": secrets: invalid JSON: The JSON document has an improper structure: missing or "
                              "superfluous commas, braces, missing keys, etc.";
  return whole.starts_with("ok: ") && stream == refused &&
         !platform::json::Parse(text, {.allowTrailing = options.allowTrailing});
}

}  // namespace qel::testing
