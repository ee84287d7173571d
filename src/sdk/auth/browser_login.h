#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/os/browser.h"
#include "sdk/auth/session.h"

namespace sdk::auth {

// What a browser login may be given instead of the program's own choices.
struct BrowserLoginSettings {
  // The local port the provider redirects to; it must match the redirect URL.
  std::uint16_t port = 8443;
  // How long to wait for the provider's redirect.
  std::chrono::steady_clock::duration wait = std::chrono::seconds(120);
  // The API audience sent with the authorization request; empty means the session context's.
  std::string audience;
  // Opens the authorization URL; null means the desktop's browser for the session's environment.
  std::shared_ptr<platform::os::BrowserOpener> opener;
  // Where the login's coloured lines go; null means standard output.
  std::ostream* out = nullptr;
  // Turn Ctrl-C during the wait into "interrupted" instead of ending the process.
  bool catchInterrupt = true;
};

// The OAuth2 authorization-code login in the user's browser, with PKCE (S256) and a callback
// server on the loopback interface that listens before the browser is opened. A successful
// login is written to the credential cache.
class oauthBrowser final : public Browser {
 public:
  explicit oauthBrowser(BrowserLoginSettings settings = {});

  platform::Result<platform::oauth2::Token> GetTokenFromBrowser(const SessionContext& ctx,
                                                                const platform::oauth2::Config& config) override;

 private:
  BrowserLoginSettings settings_;
};

// The authorization URL: the endpoint with the sorted, form-encoded parameters access_type,
// audience, client_id, code_challenge, code_challenge_method, redirect_uri, response_type,
// scope and state.
std::string authorizationURL(const platform::oauth2::Config& config, const std::string& audience,
                             const std::string& state, const std::string& codeChallenge);

}  // namespace sdk::auth
