#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/http/message.h"
#include "platform/http/openapi/media_type.h"
#include "platform/openapi/list_stream.h"
#include "sdk/httpclient/operation/call.h"

namespace sdk::httpclient::operation {

// Takes operation Op's success answer (200, JSON) as it arrives and hands the elements of its
// list member, E records under key, one by one to onElement instead of keeping them all: a list
// of many records then never stands whole in memory, nor does its answer. onList(false) marks
// the start of each answer taken, and onList each occurrence of the member in it (false for
// null); the elements after the last mark make up the list. Every other answer is left to the
// operation's reader, as without the sink.
//
// Pass Option() with the call, then Finish() after it has succeeded: the answer's decoding
// error, as the reader would have reported it.
template <class Op, platform::openapi::Model E>
class ListSink final : public platform::http::BodySink {
 public:
  using Answer = typename Op::Answer;

  // As the reader decodes a received body (DecodePayload): its first value, a blank body as
  // no value, padded (a received body has room past its end).
  static constexpr platform::openapi::DecodeOptions kAsTheReader{
      .allowTrailing = true, .emptyIsNull = true, .paddedInput = true};

  ListSink(std::string_view key, std::function<void(bool present)> onList,
           std::function<void(const E* element)> onElement)
      : onList_(onList), stream_(record_, key, std::move(onList), std::move(onElement), kAsTheReader) {}

  bool Begin(const platform::http::Response& head) override {
    taken_ = false;
    if (head.statusCode != 200) return false;
    // The runtime's JSON decoder is the one for this type, and for an answer that names none.
    std::string contentType = head.header.Get("Content-Type");
    if (!contentType.empty()) {
      auto mediaType = platform::http::openapi::ParseMediaType(contentType);
      if (!mediaType || mediaType->type != "application/json") return false;
    }
    stream_.Reset();
    onList_(false);
    taken_ = true;
    return true;
  }

  void Write(std::string_view piece) override { stream_.Feed(piece); }

  // Makes the call offer its answer to this sink.
  ClientOption Option() {
    taken_ = false;
    return [this](platform::http::openapi::ClientOperation& op) { op.Sink = this; };
  }

  // Whether the answer went to the sink; if not, the call's own answer holds the list.
  bool Taken() const { return taken_; }

  // The end of a taken answer: its decoding error, or none.
  platform::Error Finish() { return stream_.Finish(); }

 private:
  std::function<void(bool present)> onList_;
  // The answer's other members, which the list's callers have no use for.
  Answer record_;
  platform::openapi::RecordListStream<Answer, E> stream_;
  bool taken_ = false;
};

}  // namespace sdk::httpclient::operation
