#include "sdk/auth/browser_login.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

#include <fmt/format.h>

#include "platform/http/local_server.h"
#include "platform/oauth2/pkce.h"
#include "platform/os/signals.h"
#include "platform/strings.h"
#include "platform/term/markup.h"
#include "sdk/auth/cache.h"
#include "sdk/auth/callback.h"
#include "sdk/auth/random.h"

namespace sdk::auth {

namespace {

using platform::Error;
using platform::Fail;
using platform::NewError;
using platform::Wrap;
using platform::oauth2::Token;

constexpr std::string_view kCallbackPath = "/oidc/callback";
constexpr auto kSessionLifetime = std::chrono::hours(24);

enum class WaitEnd { Callback, Interrupt, Timeout };

// Waits for the first of: a message on the hand-off queue, an interrupt, the deadline.
WaitEnd waitForCallback(HandoffQueue& handoff, platform::sync::Channel<int>& interrupts,
                        std::chrono::steady_clock::duration wait, Error& message) {
  auto waker = std::make_shared<platform::sync::Waker>();
  handoff.Watch(waker);
  interrupts.Watch(waker);
  std::optional<Error> got;
  auto won = platform::sync::Select(
      *waker, platform::sync::SteadyClock::now() + wait, [&] { return (got = handoff.TryReceive()).has_value(); },
      [&] { return interrupts.TryReceive().has_value(); });
  if (!won) return WaitEnd::Timeout;
  if (*won == 1) return WaitEnd::Interrupt;
  message = *got;
  return WaitEnd::Callback;
}

// Cancels a request context once an interrupt arrives, for as long as it lives.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(std::shared_ptr<platform::sync::Channel<int>> interrupts)
      : interrupts_(std::move(interrupts)) {
    auto [context, cancelContext] = platform::http::WithCancel(platform::http::Context::Background());
    context_ = std::move(context);
    watcher_ = std::thread([this, cancel = std::move(cancelContext)] {
      if (interrupts_->Receive()) {
        interrupted_ = true;
        cancel();
      }
    });
  }
  // Closing the queue wakes the watcher; interrupts after this are dropped until the signal
  // is given back.
  ~CancelOnInterrupt() {
    interrupts_->Close();
    watcher_.join();
  }
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

  const platform::http::Context& Context() const { return context_; }
  bool Interrupted() const { return interrupted_.load(); }

 private:
  std::shared_ptr<platform::sync::Channel<int>> interrupts_;
  platform::http::Context context_;
  std::atomic<bool> interrupted_{false};
  std::thread watcher_;
};

// Exchanges the code and writes the cache. Ctrl-C still ends the login here: a token endpoint
// that never answers must not hold the user.
platform::Result<Token> exchangeAndStore(const SessionContext& ctx, const platform::oauth2::Config& config,
                                         const std::string& code, const std::string& verifier,
                                         std::shared_ptr<platform::sync::Channel<int>> interrupts) {
  CancelOnInterrupt interrupt(std::move(interrupts));
  auto token = platform::oauth2::Exchange(config, *ctx.tokenClient, code, verifier, ctx.now, interrupt.Context());
  if (interrupt.Interrupted()) return Fail(NewError("interrupted"));
  if (!token) return Fail(Wrap("failed to exchange code for token: %w", token.error()));
  const Cache cache{token->accessToken, token->refreshToken, token->expiry, ctx.now() + kSessionLifetime};
  if (Error err = Write(cache, *ctx.env, ctx.now())) return Fail(Wrap("failed to write token to file: %w", err));
  // The write itself is too short to cancel; an interrupt during it is reported all the same.
  if (interrupt.Interrupted()) return Fail(NewError("interrupted"));
  return token;
}

}  // namespace

std::string authorizationURL(const platform::oauth2::Config& config, const std::string& audience,
                             const std::string& state, const std::string& codeChallenge) {
  const platform::http::Values params{
      {"access_type", {"offline"}},
      {"audience", {audience}},
      {"client_id", {config.clientId}},
      {"code_challenge", {codeChallenge}},
      {"code_challenge_method", {"S256"}},
      {"redirect_uri", {config.redirectUrl}},
      {"response_type", {"code"}},
      {"scope", {platform::Join(config.scopes, " ")}},
      {"state", {state}},
  };
  return platform::oauth2::AuthCodeURL(config.endpoint.authUrl, params);
}

oauthBrowser::oauthBrowser(BrowserLoginSettings settings) : settings_(std::move(settings)) {}

platform::Result<Token> oauthBrowser::GetTokenFromBrowser(const SessionContext& ctx,
                                                          const platform::oauth2::Config& config) {
  auto state = generateRandomString(32);
  if (!state) return Fail(state.error());
  auto verifier = generateRandomString(32);
  if (!verifier) return Fail(verifier.error());
  const std::string& audience = settings_.audience.empty() ? ctx.audience : settings_.audience;
  const std::string url =
      authorizationURL(config, audience, *state, platform::oauth2::S256ChallengeFromVerifier(*verifier));

  // Held until this function returns, so SIGINT gets its usual handling back on every way out.
  auto interrupts = std::make_shared<platform::sync::Channel<int>>(1);
  std::unique_ptr<platform::os::SignalNotification> interruptNote;
  if (settings_.catchInterrupt) {
    auto note = platform::os::SignalNotification::Start(interrupts, {SIGINT});
    if (!note) return Fail(note.error());
    interruptNote = std::move(*note);
  }

  std::ostream& out = settings_.out ? *settings_.out : std::cout;
  auto printer = std::make_shared<platform::term::MarkupPrinter>(out, platform::term::ColoursFor(*ctx.env, out));
  auto handoff = std::make_shared<HandoffQueue>(1);
  auto endpoint = std::make_shared<callbackEndpoint>(*state, handoff, printer);
  // Listening before the browser opens: a provider that redirects at once must find us, and
  // nobody is sent to a sign-in page whose answer could not be received.
  auto server = platform::http::LocalServer::Listen(
      {.port = settings_.port, .path = std::string(kCallbackPath)},
      [endpoint](const platform::http::Values& q) { return endpoint->ServeHTTP(q); },
      [handoff](const Error& err) { handoff->TrySend(Wrap("failed to start callback server: %w", err)); });
  if (!server) return Fail(Wrap("failed to start callback server: %w", server.error()));

  printer->Print(fmt::format(
      "[bold][yellow]The default web browser has been opened at {}. Please continue the login in the web browser.\n",
      config.endpoint.authUrl));
  std::shared_ptr<platform::os::BrowserOpener> opener = settings_.opener;
  if (!opener) opener = std::make_shared<platform::os::SystemBrowser>(*ctx.env);
  if (Error err = opener->Open(url)) {
    return Fail(Wrap(fmt::format("failed to open browser at URL {}: %w", platform::Quote(url)), err));
  }

  Error message;
  switch (waitForCallback(*handoff, *interrupts, settings_.wait, message)) {
    case WaitEnd::Timeout:
      return Fail(NewError("timed out waiting for response from provider"));
    case WaitEnd::Interrupt:
      return Fail(NewError("interrupted"));
    case WaitEnd::Callback:
      if (message) return Fail(message);
      break;
  }
  // Later callbacks find the queue closed and are dropped instead of waiting for a reader.
  handoff->Close();
  if (Error err = (*server)->Shutdown()) return Fail(Wrap("failed to shutdown callback server: %w", err));

  return exchangeAndStore(ctx, config, endpoint->Code(), *verifier, interrupts);
}

}  // namespace sdk::auth
