#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// An error value: an immutable chain of links, each with its text, an optional cause and an
// optional payload. A default-constructed Error means "no error". Copies share the chain, so
// sentinel errors created once compare by identity with Is().
class [[nodiscard]] Error {
 public:
  Error() = default;

  explicit operator bool() const { return node_ != nullptr; }

  // The whole message of this link (a wrapped cause's text is already part of it).
  const std::string& Text() const;

  // The wrapped cause, or no error.
  Error Cause() const;

  // The payload of this link when it holds a T, else nullptr. The chain is not searched.
  template <class T>
  const T* Payload() const {
    return node_ ? std::any_cast<T>(&node_->payload) : nullptr;
  }

  bool SameAs(const Error& other) const { return node_ == other.node_; }

  // Source-like rendering for debugging, naming the type and its fields.
  std::string DebugString() const;

 private:
  struct Node {
    std::string text;
    std::shared_ptr<const Node> cause;
    std::any payload;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  friend Error NewError(std::string text);
  friend Error NewErrorWithPayload(std::string text, std::any payload);
  friend Error Wrap(std::string_view format, const Error& cause);

  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;

// A new error with the given text and no cause.
Error NewError(std::string text);

// A new error that carries a payload (for example a service's status body).
Error NewErrorWithPayload(std::string text, std::any payload);

// Wraps cause: the text is format with its first "%w" replaced by the cause's text; the cause
// stays retrievable through Cause() and Is(). A format without "%w" keeps the cause all the same.
Error Wrap(std::string_view format, const Error& cause);

// Whether target is err itself or any cause in its chain (identity, never text).
bool Is(const Error& err, const Error& target);

// The first payload of type T found along err's chain, or nullptr.
template <class T>
const T* As(const Error& err) {
  for (Error e = err; e; e = e.Cause()) {
    if (const T* p = e.Payload<T>()) return p;
  }
  return nullptr;
}

// Shorthand for returning an error from a function that returns Result<T>.
inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

}  // namespace platform
