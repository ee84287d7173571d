#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/sync/channel.h"
#include "platform/term/markup.h"
#include "sdk/auth/callback_server.h"

namespace sdk::auth {

// The hand-off queue between the callback's handler, its server and the waiting login: a
// message without error means that the callback has been handled.
using HandoffQueue = platform::sync::Channel<platform::Error>;

inline constexpr std::string_view kLoginSucceededPage =
    "Login is successful. You may close the browser and return to the command line.\n";
inline constexpr std::string_view kLoginFailedPage =
    "Login is not successful. You may close the browser and try again.\n";

// The handler of the login callback. The first request ends the wait: it stores the code when
// it carries one together with the state that was sent, and puts its message on the queue.
// Later requests get their page but change nothing and never block.
class callbackEndpoint {
 public:
  callbackEndpoint(std::string state, std::shared_ptr<HandoffQueue> shutdownSignal,
                   std::shared_ptr<platform::term::MarkupPrinter> printer)
      : state_(std::move(state)), shutdownSignal_(std::move(shutdownSignal)), printer_(std::move(printer)) {}

  CallbackAnswer ServeHTTP(const QueryParams& query);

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

// Compares in time that depends only on the lengths, so the state cannot be guessed byte by byte.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace sdk::auth
