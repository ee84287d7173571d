#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/http/client.h"
#include "platform/oauth2/config.h"
#include "platform/oauth2/token.h"
#include "platform/os/env.h"

namespace sdk::auth {

// What a session needs besides the OAuth2 settings: the HTTP client every request to the
// identity provider goes through, the environment (home directory, cache location, browser),
// the clock and the API audience that a browser login asks the provider for.
struct SessionContext {
  std::shared_ptr<const platform::http::Client> tokenClient;
  const platform::os::Environment* env = nullptr;
  platform::oauth2::NowFunc now;
  std::string audience;
};

// Source of the first user token.
class Session {
 public:
  virtual ~Session() = default;
  virtual platform::Result<platform::oauth2::Token> GetToken(const SessionContext& ctx,
                                                             const platform::oauth2::Config& config) = 0;
};

// An interactive login that yields a token.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual platform::Result<platform::oauth2::Token> GetTokenFromBrowser(const SessionContext& ctx,
                                                                        const platform::oauth2::Config& config) = 0;
};

// "there were no credentials found present on the machine"; compare with platform::Is.
extern const platform::Error ErrorNoLocalCredsFound;

// The user's login: a still valid login from the credential cache (no request is made), else,
// unless NoBrowserLogin, a browser login whose result is cached for later invocations.
class UserSession final : public Session {
 public:
  explicit UserSession(bool noBrowserLogin = false, std::shared_ptr<Browser> browser = nullptr)
      : NoBrowserLogin(noBrowserLogin), browser_(std::move(browser)) {}

  platform::Result<platform::oauth2::Token> GetToken(const SessionContext& ctx,
                                                     const platform::oauth2::Config& config) override;

  bool NoBrowserLogin;

 private:
  std::shared_ptr<Browser> browser_;
};

}  // namespace sdk::auth
