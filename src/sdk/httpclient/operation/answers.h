#pragma once

// Success and default answers of generated operations. An operation row Op names its ID, its
// method name (Name), Method, Path (the pattern), Answer (its answer record, or a free-form
// value) and Status (its service's status body).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/error.h"
#include "platform/json/value.h"
#include "platform/openapi/model.h"

namespace sdk::httpclient::operation {

// "[GET /path][200] listAppsOK  <payload>": the method name with its first letter lower case.
std::string SuccessText(std::string_view method, std::string_view path, std::string_view name,
                        std::string_view payload);
// "[GET /path][404] ListApps default  <payload>".
std::string DefaultText(std::string_view method, std::string_view path, int code, std::string_view id,
                        std::string_view payload);

// A record answer is held by reference; a free-form one is the JSON value itself.
template <class A>
using PayloadOf = std::conditional_t<platform::openapi::Model<A>, std::shared_ptr<A>, A>;

// The debugging text of a payload: fields named ({Code:5 Details:[] Message:x}, references as
// &{...} or <nil>); a free-form value as its JSON text.
template <class P>
std::string PayloadText(const P& payload) {
  if constexpr (std::is_same_v<P, platform::json::Value>) {
    return payload.Serialize(false);
  } else {
    return platform::openapi::DebugString(payload);
  }
}

// The answer to status 200.
template <class Op>
struct OK {
  PayloadOf<typename Op::Answer> Payload{};

  bool IsSuccess() const { return true; }
  bool IsRedirect() const { return false; }
  bool IsClientError() const { return false; }
  bool IsServerError() const { return false; }
  bool IsCode(int code) const { return code == 200; }
  int Code() const { return 200; }
  const PayloadOf<typename Op::Answer>& GetPayload() const { return Payload; }

  std::string Error() const { return SuccessText(Op::Method, Op::Path, Op::Name, PayloadText(Payload)); }
  std::string String() const { return Error(); }
};

// What every default answer of a service has: the status code and the status body. An error
// that holds a default answer carries it as a std::shared_ptr<const StatusAnswer<Status>>.
template <class Status>
class StatusAnswer {
 public:
  explicit StatusAnswer(int code) : code_(code) {}
  virtual ~StatusAnswer() = default;

  std::shared_ptr<Status> Payload;

  int Code() const { return code_; }
  bool IsSuccess() const { return code_ / 100 == 2; }
  bool IsRedirect() const { return code_ / 100 == 3; }
  bool IsClientError() const { return code_ / 100 == 4; }
  bool IsServerError() const { return code_ / 100 == 5; }
  bool IsCode(int code) const { return code == code_; }
  const std::shared_ptr<Status>& GetPayload() const { return Payload; }

  virtual std::string Error() const = 0;
  std::string String() const { return Error(); }

 private:
  int code_;
};

// The answer to any status other than 200.
template <class Op>
class Default final : public StatusAnswer<typename Op::Status> {
 public:
  explicit Default(int code) : StatusAnswer<typename Op::Status>(code) {}

  std::string Error() const override {
    return DefaultText(Op::Method, Op::Path, this->Code(), Op::ID, PayloadText(this->Payload));
  }
};

// The default answer as an error: its text, and the answer as the payload.
template <class Status>
platform::Error AsError(std::shared_ptr<const StatusAnswer<Status>> answer) {
  std::string text = answer->Error();
  return platform::NewErrorWithPayload(std::move(text), std::move(answer));
}

// The default answer that err itself holds, when it is one of Op's; else nullptr.
template <class Op>
const Default<Op>* DefaultOf(const platform::Error& err) {
  auto* held = err.Payload<std::shared_ptr<const StatusAnswer<typename Op::Status>>>();
  return held ? dynamic_cast<const Default<Op>*>(held->get()) : nullptr;
}

}  // namespace sdk::httpclient::operation
