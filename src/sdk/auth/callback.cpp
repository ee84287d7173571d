#include "sdk/auth/callback.h"

#include <openssl/crypto.h>

namespace sdk::auth {

namespace {

std::string firstValue(const QueryParams& query, const std::string& name) {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

}  // namespace

bool constantTimeEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

CallbackAnswer callbackEndpoint::ServeHTTP(const QueryParams& query) {
  const std::string code = firstValue(query, "code");
  const std::string state = firstValue(query, "state");
  const bool good = !code.empty() && constantTimeEquals(state, state_);
  {
    std::lock_guard lock(mutex_);
    if (!handled_) {
      handled_ = true;
      if (good) {
        code_ = code;
        printer_->Print("[bold][green]Success!\n");
      }
      // Stored before the message goes out, so the login sees the code once it has the message.
      shutdownSignal_->TrySend(platform::Error());
    }
  }
  return CallbackAnswer{200, std::string(good ? kLoginSucceededPage : kLoginFailedPage)};
}

std::string callbackEndpoint::Code() const {
  std::lock_guard lock(mutex_);
  return code_;
}

}  // namespace sdk::auth
