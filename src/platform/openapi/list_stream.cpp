#include "platform/openapi/list_stream.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "platform/openapi/list_scan.h"
#include "platform/openapi/ondemand_reader.h"

namespace platform::openapi {

using namespace decoding;

namespace {

// Where the reader stands in the text.
enum class At {
  Start,         // before the top-level value
  ObjectOpen,    // after the top-level '{'
  Key,           // in a top-level key
  AfterKey,      // after a key, before its colon
  BeforeValue,   // after the colon
  Value,         // in the value of a member that is kept
  AfterValue,    // after a member's value
  AfterComma,    // after a comma between members
  ListOpen,      // after the list's '['
  ListComma,     // after a comma between elements
  Element,       // in an element
  AfterElement,  // after an element
  Kept,          // from here on everything is kept as it stands
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An element's text with kInputPadding readable bytes after it (the rest of its piece or the
// buffer's padding), decoded with the parser that serves all elements.
class PaddedElement final : public ListElement {
 public:
  PaddedElement(od::parser& parser, DecodeScope& scope, std::string_view text)
      : parser_(parser), scope_(scope), text_(text) {}

  bool Fill(void* record, const TableOps& table) const override {
    od::document doc;
    if (parser_.iterate(text_.data(), text_.size(), text_.size() + kInputPadding).get(doc)) return false;
    od::object obj;
    if (doc.get_object().get(obj)) return false;
    // An element of a list member of the top-level record sits three levels down, which
    // bounds its nesting as in the whole document.
    if (readFields(obj, record, table, 3, scope_)) return false;
    const char* next = nullptr;
    return doc.current_location().get(next) != simdjson::SUCCESS;
  }

 private:
  od::parser& parser_;
  DecodeScope& scope_;
  std::string_view text_;
};

}  // namespace

struct ListStream::State {
  State(void* r, const TableOps& t, std::string_view k, OnList l, OnElement e, DecodeOptions o)
      : record(r), table(t), key(k), onList(std::move(l)), onElement(std::move(e)), options(o) {}

  void* record;
  const TableOps& table;
  std::string key;
  OnList onList;
  OnElement onElement;
  DecodeOptions options;

  od::parser parser;
  // Where the nested records of the elements of one piece are made: one arena for the piece
  // rather than one for each element, let go of when the piece is done (the records that are
  // kept keep it).
  std::optional<DecodeScope> scope;
  At at = At::Start;
  // The text that DecodeDocument reads at the end: everything but the lists read by elements.
  std::string kept;
  // Where in kept the current key or kept value starts.
  std::size_t keyStart = 0;
  std::size_t valueStart = 0;
  bool isListKey = false;
  // The kept value or the current element being scanned for its end.
  ValueScan scan;
  // The current element's text so far when it reaches over a piece's end.
  std::string element;
  // The separators since the list's '[' or the last element.
  std::string separators;
  std::size_t goodElements = 0;
  bool lastWasNull = false;
  bool finished = false;
  // Whether the reading by elements ended inside a list, at text no JSON document holds.
  bool leftList = false;

  void feed(std::string_view piece);
  // Feeds the top-level grammar (anything but a list being read) from piece[i]; the position
  // where it stops, which is past i.
  std::size_t top(std::string_view piece, std::size_t i);
  std::size_t list(std::string_view piece, std::size_t i);
  // Scans the element from piece[i] to its end and hands it on.
  std::size_t elementText(std::string_view piece, std::size_t i);
  void keyEnded();
  void valueEnded();
  // Ends the reading by elements: the list so far, with its elements as empty ones, and the
  // rest of piece from i are kept.
  void keepFrom(std::string_view piece, std::size_t i);
  void keepList();
  void reset();
  // Whether the record's list member holds a list (read from kept text).
  bool listFilled() const {
    for (const FieldOps& f : table.fields) {
      if (f.key == key) return !f.isZero(record);
    }
    return false;
  }
};

void ListStream::State::reset() {
  at = At::Start;
  kept.clear();
  element.clear();
  separators.clear();
  scan = ValueScan();
  goodElements = 0;
  lastWasNull = false;
  isListKey = false;
  finished = false;
  leftList = false;
}

void ListStream::State::feed(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size()) {
    if (at == At::Kept) {
      kept.append(piece.substr(i));
      return;
    }
    const bool inList = at == At::ListOpen || at == At::ListComma || at == At::Element || at == At::AfterElement;
    i = inList ? list(piece, i) : top(piece, i);
  }
}

void ListStream::State::keyEnded() {
  std::string_view raw = std::string_view(kept).substr(keyStart, kept.size() - keyStart - 1);
  if (raw.find('\\') == std::string_view::npos) {
    isListKey = raw == key;
    return;
  }
  // A key written with escapes is matched by its value, as the whole decoder matches it.
  std::string quoted = "\"" + std::string(raw) + "\"";
  simdjson::padded_string padded(quoted);
  od::document doc;
  std::string_view value;
  isListKey = !parser.iterate(padded).get(doc) && !doc.get_string().get(value) && value == key;
}

void ListStream::State::valueEnded() {
  if (isListKey && std::string_view(kept).substr(valueStart) == "null") onList(false);
  at = At::AfterValue;
}

std::size_t ListStream::State::top(std::string_view piece, std::size_t i) {
  const char c = piece[i];
  switch (at) {
    case At::Start:
      if (isSpace(c)) break;
      if (c != '{') {
        at = At::Kept;
        return i;
      }
      at = At::ObjectOpen;
      break;
    case At::ObjectOpen:
    case At::AfterComma:
      if (isSpace(c)) break;
      if (c == '"') {
        at = At::Key;
        scan = ValueScan::String();
        keyStart = kept.size() + 1;
      } else if (c == '}' && at == At::ObjectOpen) {
        at = At::Kept;
      } else {
        at = At::Kept;
        return i;
      }
      break;
    case At::Key: {
      const std::size_t n = scan.Find(piece.data() + i, piece.size() - i);
      kept.append(piece.substr(i, n));
      if (scan.Done()) {
        keyEnded();
        at = At::AfterKey;
      }
      return i + n;
    }
    case At::AfterKey:
      if (isSpace(c)) break;
      if (c != ':') {
        at = At::Kept;
        return i;
      }
      at = At::BeforeValue;
      break;
    case At::BeforeValue:
      if (isSpace(c)) break;
      if (isListKey && c == '[') {
        onList(true);
        at = At::ListOpen;
        goodElements = 0;
        separators.clear();
        return i + 1;
      }
      at = At::Value;
      valueStart = kept.size();
      scan = ValueScan::Starting(c);
      return i;
    case At::Value: {
      const std::size_t n = scan.Find(piece.data() + i, piece.size() - i);
      kept.append(piece.substr(i, n));
      if (scan.Odd()) {
        at = At::Kept;
      } else if (scan.Done()) {
        valueEnded();
      }
      return i + n;
    }
    case At::AfterValue:
      if (isSpace(c)) break;
      if (c == ',') {
        at = At::AfterComma;
      } else if (c == '}') {
        at = At::Kept;
      } else {
        at = At::Kept;
        return i;
      }
      break;
    default:
      at = At::Kept;
      return i;
  }
  kept += c;
  return i + 1;
}

std::size_t ListStream::State::list(std::string_view piece, std::size_t i) {
  if (at == At::Element) return elementText(piece, i);
  const char c = piece[i];
  if (isSpace(c) || (c == ',' && at == At::AfterElement)) {
    separators += c;
    if (c == ',') at = At::ListComma;
    return i + 1;
  }
  if (c == ']' && at != At::ListComma) {
    // A list read to its end stands as null in what is kept: the record's member stays absent.
    // The space keeps null from running into what follows (a stray letter, say) as the
    // bracket did not.
    kept += "null ";
    at = At::AfterValue;
    return i + 1;
  }
  if ((c == '{' || c == 'n') && at != At::AfterElement) {
    at = At::Element;
    scan = ValueScan::Starting(c);
    element.clear();
    return elementText(piece, i);
  }
  keepFrom(piece, i);
  return piece.size();
}

std::size_t ListStream::State::elementText(std::string_view piece, std::size_t i) {
  const std::size_t n = scan.Find(piece.data() + i, piece.size() - i);
  if (!scan.Done()) {
    element.append(piece.substr(i, n));
    return i + n;
  }
  if (scan.Odd()) {
    element.append(piece.substr(i, n));
    keepFrom(piece, i + n);
    return piece.size();
  }
  // An element wholly in this piece is read where it stands when the piece's rest pads it;
  // any other is put together in the buffer.
  const bool inPlace = element.empty() && i + n + kInputPadding <= piece.size();
  std::string_view text;
  if (inPlace) {
    text = piece.substr(i, n);
  } else {
    element.append(piece.substr(i, n));
    element.append(kInputPadding, ' ');
    text = std::string_view(element).substr(0, element.size() - kInputPadding);
  }
  bool good = false;
  if (text == "null") {
    good = onElement(nullptr);
  } else if (text.front() == '{') {
    if (!scope) scope.emplace();
    const PaddedElement padded(parser, *scope, text);
    good = onElement(&padded);
  }
  if (!good) {
    if (inPlace) {
      keepFrom(piece, i);
    } else {
      element.resize(element.size() - kInputPadding);
      keepFrom(piece, i + n);
    }
    return piece.size();
  }
  lastWasNull = text == "null";
  element.clear();
  separators.clear();
  ++goodElements;
  at = At::AfterElement;
  return i + n;
}

void ListStream::State::keepList() {
  leftList = true;
  kept += '[';
  for (std::size_t k = 0; k < goodElements; ++k) {
    // Elements that decoded stand as empty ones; the last keeps its kind, so that the text
    // ends as it did.
    if (k + 1 < goodElements) {
      kept += "{},";
    } else {
      kept += lastWasNull ? "null" : "{}";
    }
  }
  kept += separators;
  kept += element;
  element.clear();
}

void ListStream::State::keepFrom(std::string_view piece, std::size_t i) {
  keepList();
  kept.append(piece.substr(i));
  at = At::Kept;
}

ListStream::ListStream(void* record, const TableOps& table, std::string_view key, OnList onList, OnElement onElement,
                       DecodeOptions options)
    : state_(std::make_unique<State>(record, table, key, std::move(onList), std::move(onElement), options)) {}

ListStream::~ListStream() = default;

void ListStream::Feed(std::string_view piece) {
  if (state_->finished) return;
  state_->feed(piece);
  state_->scope.reset();
}

Error ListStream::Finish() {
  State& s = *state_;
  s.finished = true;
  if (s.at == At::ListOpen || s.at == At::ListComma || s.at == At::Element || s.at == At::AfterElement) {
    s.keepList();
  }
  s.at = At::Kept;
  // Padded as the whole text would have been: what follows a text's first value can change
  // how the parser judges a malformed one, and only the caller knows what followed its text.
  const std::size_t size = s.kept.size();
  if (s.options.paddedInput) s.kept.append(kInputPadding, ' ');
  Error err = DecodeDocument(std::string_view(s.kept).substr(0, size), s.record, s.table, s.options);
  s.kept.resize(size);
  // The reading by elements ends inside a list only at a fault: an element that does not
  // decode, a separator out of place, a text cut short. The whole decoder lets some malformed
  // lists pass (a value it does not read is skipped by its brackets alone), and would have
  // filled the list from the empty stand-ins; the stream reports the fault instead. So too
  // when a fault before the list made the stream keep the text from there on and the whole
  // decoder filled the list from it: its elements were never handed on.
  if (!err && (s.leftList || s.listFilled())) {
    return NewError(fmt::format("failed to decode {}: {}: invalid JSON: {}", s.table.name, s.key,
                                simdjson::error_message(simdjson::TAPE_ERROR)));
  }
  return err;
}

void ListStream::Reset() { state_->reset(); }

}  // namespace platform::openapi
