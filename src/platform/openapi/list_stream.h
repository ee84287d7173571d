#pragma once

// Decoding an answer whose bulk is one list, {"items":[{...}, ...], ...}, as it arrives: each
// element of the list is decoded as soon as its text is complete, handed on and dropped, so
// that neither the whole text nor the whole list is ever held.
//
// The result is the one DecodeDocument gives for the whole text, whatever the pieces: the same
// success, the same other members, the same error text. Only the top-level member with the
// list's key is read element by element; everything else (the other members, a top-level
// value that is no object, text after the object, anything out of the ordinary) is kept as it
// stands and decoded by DecodeDocument at the end, with each list that was read replaced by
// null. The first element that does not decode, or any text in the list other than elements,
// white space and commas where they belong, ends the reading by elements: from there the text
// is kept as it stands too and decoded at the end, the elements before it replaced by empty
// ones, so that the error is the whole decoder's own.
//
// Where the outcome may differ: one kind of text. The whole decoder skips a value it does not
// look into by its brackets alone, so it reads some lists that are no JSON: an element such
// as {"name":"a":"b"}} with a brace too many, or a list after such a fault in an earlier
// member. The stream refuses those lists (it would not have handed their elements on) with
// "failed to decode R: <key>: invalid JSON: The JSON document has an improper structure:
// ...". Otherwise none is known: every part of the text not read by
// elements reaches DecodeDocument as it stands, and an element is read by elements only when
// the same reader, on the same bytes, accepts it on its own. Compared exactly, by the tests
// and a fuzz target: truncation at every offset, wrong kinds, bad values, invalid UTF-8,
// control characters, separators out of place, backslashes outside strings, trailing content,
// other top-level values, blank text.
//
// options are DecodeDocument's. Pieces are never read past their end; paddedInput says that
// the whole text would have been followed by padding (spare room, not more text, as a
// received body is), which the parser can tell from other text after a malformed document's
// first value: the result is then DecodeDocument's on the text padded with white space.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/openapi/codec.h"
#include "platform/openapi/json_in.h"
#include "platform/openapi/table.h"

namespace platform::openapi {

// One element's text, complete and padded, ready to be decoded.
class ListElement {
 public:
  // Decodes the element, an object, into record (fresh) as the whole decoder decodes an
  // element of a list of records; false when it does not decode, which ends the reading by
  // elements (the error is then found at the end). Nested records are made in an arena shared
  // by the elements of one piece, which each keeps while it lives.
  virtual bool Fill(void* record, const TableOps& table) const = 0;

 protected:
  ~ListElement() = default;
};

// The untyped core. record: the answer record that table describes; key: the JSON key of its
// list member, which must be a field of table.
class ListStream {
 public:
  // At each occurrence of the list member: true for an array, false for null.
  using OnList = std::function<void(bool present)>;
  // For each element in order: its text for an object, null for a null element. Answers
  // false when the element does not decode.
  using OnElement = std::function<bool(const ListElement* element)>;

  ListStream(void* record, const TableOps& table, std::string_view key, OnList onList, OnElement onElement,
             DecodeOptions options);
  ~ListStream();
  ListStream(const ListStream&) = delete;
  ListStream& operator=(const ListStream&) = delete;

  // The next piece of the text; ignored after Finish, until Reset.
  void Feed(std::string_view piece);
  // The end of the text: decodes what was kept into the record; the document's error, or none.
  Error Finish();
  // Forgets everything fed, to start over with a new text (the record is the caller's).
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The typed front. R: the answer record; E: its list's element record. key: the JSON key of R's
// List<E> member (e.g. "secrets"; must be a field of R's table). The element pointer handed to
// onElement is valid during the call only; null stands for a null element. After a successful
// Finish, R's other members are what DecodeDocument fills and the list member stays absent.
template <Model R, Model E>
class RecordListStream {
 public:
  RecordListStream(R& record, std::string_view key, std::function<void(bool present)> onList,
                   std::function<void(const E* element)> onElement, DecodeOptions options)
      : record_(record),
        onElement_(std::move(onElement)),
        core_(
            &record, R::Fields(), key, std::move(onList), [this](const ListElement* e) { return hand(e); }, options) {}

  // The next piece; ignored after Finish, until Reset.
  void Feed(std::string_view piece) { core_.Feed(piece); }
  // The end of the text: the document's error, or none.
  Error Finish() { return core_.Finish(); }
  // Starts over (a retried answer): the record is emptied and everything fed forgotten.
  void Reset() {
    record_ = R{};
    core_.Reset();
  }

 private:
  bool hand(const ListElement* text) {
    if (text == nullptr) {
      onElement_(nullptr);
      return true;
    }
    E element;
    if (!text->Fill(&element, E::Fields())) return false;
    onElement_(&element);
    return true;
  }

  R& record_;
  std::function<void(const E*)> onElement_;
  ListStream core_;
};

}  // namespace platform::openapi
