/*
 * Builds and walks error chains made of shared, immutable nodes. Each constructing function puts
 * its message in a new node, and Wrap links that node to the cause's own node instead of copying
 * it, which is what lets Is find a sentinel by pointer.
 */
#include "platform/error.h"

#include "platform/strings.h"

namespace platform {

namespace {
// Text() returns a reference, so "no error" needs a string that outlives the call.
const std::string kEmpty;
}

const std::string& Error::Text() const { return node_ ? node_->text : kEmpty; }

Error Error::Cause() const { return node_ ? Error(node_->cause) : Error(); }

std::string Error::DebugString() const {
  if (!node_) return "<nil>";
  std::string out = "&platform.Error{text:" + Quote(node_->text);
  if (node_->cause) out += ", cause:" + Cause().DebugString();
  out += "}";
  return out;
}

Error NewError(std::string text) {
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), nullptr, {}}));
}

Error NewErrorWithPayload(std::string text, std::any payload) {
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), nullptr, std::move(payload)}));
}

Error Wrap(std::string_view format, const Error& cause) {
  std::string text(format);
  if (auto pos = text.find("%w"); pos != std::string::npos) text.replace(pos, 2, cause.Text());
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), cause.node_, {}}));
}

bool Is(const Error& err, const Error& target) {
  // The loop below never compares an empty error, so an empty target is answered here.
  if (!target) return !err;
  for (Error e = err; e; e = e.Cause()) {
    if (e.SameAs(target)) return true;
  }
  return false;
}

}  // namespace platform
