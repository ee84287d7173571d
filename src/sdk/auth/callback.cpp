#include "sdk/auth/callback.h"

#include "platform/crypto/crypto.h"
#include "platform/strings.h"

namespace sdk::auth {

namespace {

platform::http::LocalAnswer page(std::string_view body) { return {200, std::string(body)}; }

}  // namespace

platform::Error providerRefusal(const platform::http::Values& query) {
  const std::string error = platform::http::FirstValue(query, "error");
  const std::string description = platform::http::FirstValue(query, "error_description");
  std::string text = "the identity provider refused the login";
  // Quoted: the values come from the redirect and are shown on the user's terminal.
  if (!error.empty() || !description.empty()) text += ": " + platform::Quote(error);
  if (!description.empty()) text += " " + platform::Quote(description);
  return platform::NewError(std::move(text));
}

platform::http::LocalAnswer callbackEndpoint::ServeHTTP(const platform::http::Values& query) {
  // Any web page the user has open can send the browser here: without the state this login
  // sent, a request cannot end it.
  if (!platform::crypto::ConstantTimeEquals(platform::http::FirstValue(query, "state"), state_))
    return page(kLoginFailedPage);
  const std::string code = platform::http::FirstValue(query, "code");
  std::lock_guard lock(mutex_);
  if (handled_) return page(code.empty() ? kLoginFailedPage : kLoginSucceededPage);
  handled_ = true;
  if (code.empty()) {
    shutdownSignal_->TrySend(providerRefusal(query));
    return page(kLoginFailedPage);
  }
  code_ = code;
  printer_->Print("[bold][green]Success!\n");
  // Stored before the message goes out, so the login sees the code once it has the message.
  shutdownSignal_->TrySend(platform::Error());
  return page(kLoginSucceededPage);
}

std::string callbackEndpoint::Code() const {
  std::lock_guard lock(mutex_);
  return code_;
}

}  // namespace sdk::auth
