#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/http/local_server.h"
#include "platform/sync/channel.h"
#include "platform/term/markup.h"

namespace sdk::auth {

// The hand-off queue between the callback's handler, its server and the waiting login: a
// message without error means that the code has arrived, one with an error ends the login.
using HandoffQueue = platform::sync::Channel<platform::Error>;

inline constexpr std::string_view kLoginSucceededPage =
    "Login is successful. You may close the browser and return to the command line.\n";
inline constexpr std::string_view kLoginFailedPage =
    "Login is not successful. You may close the browser and try again.\n";

// The handler of the login callback. A request without the state that was sent is not from
// this login: it gets the failure page and the wait goes on. The first request with the state
// decides: with a code, the code is stored and the wait ends with success; without one, the
// provider refused the login and the wait ends with the provider's error. Later requests get
// their page but change nothing and never block.
class callbackEndpoint {
 public:
  callbackEndpoint(std::string state, std::shared_ptr<HandoffQueue> shutdownSignal,
                   std::shared_ptr<platform::term::MarkupPrinter> printer)
      : state_(std::move(state)), shutdownSignal_(std::move(shutdownSignal)), printer_(std::move(printer)) {}

  platform::http::LocalAnswer ServeHTTP(const platform::http::Values& query);

  // The code received; read it after taking the handler's message from the queue.
  std::string Code() const;

 private:
  const std::string state_;
  std::shared_ptr<HandoffQueue> shutdownSignal_;
  std::shared_ptr<platform::term::MarkupPrinter> printer_;
  mutable std::mutex mutex_;
  bool handled_ = false;
  std::string code_;
};

// The error of a callback that carries the state but no code: the provider's "error" and
// "error_description", quoted ("the identity provider refused the login: "access_denied"
// "the user denied the login"").
platform::Error providerRefusal(const platform::http::Values& query);

}  // namespace sdk::auth
