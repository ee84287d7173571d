#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "devserver/options.h"
#include "devserver/router.h"

namespace devserver {

// The identity provider: OAuth2 token and authorization endpoints, and the checking of the
// access tokens it signs (for the API guard). The signing key is random per instance.
class Identity {
 public:
  // issuer: the provider's base URL, put into the tokens.
  Identity(const Options& options, std::string issuer);

  // The client made when the options name none (with a random secret), or nothing.
  const std::optional<ClientConfig>& GeneratedClient() const { return generated_; }

  void AddRoutes(Router& router);

  // The guard of the API routes: a valid, unexpired bearer token of this provider, or a 401 with
  // an RPC status body. Fills call.caller.
  std::optional<Reply> Authenticate(Call& call) const;

  // Signs an access token for a principal directly (tests and benchmarks).
  std::string IssueAccessToken(const std::string& clientId, const Principal& principal) const;

  // The principal of a browser login.
  Principal User() const;

 private:
  struct AuthenticatedClient {
    std::string id;
    bool confidential = false;
  };
  struct Grant {  // what a code or a refresh token stands for
    std::string clientId;
    Principal principal;
    std::string subject;
    std::string scope;
    std::string audience;
  };
  struct Code {
    Grant grant;
    std::string redirectUri;
    std::string challenge;  // PKCE S256, empty when none was sent
    Time expiresAt;
  };
  struct AuthRequest {  // a validated authorization request
    std::string clientId, redirectUri, state, scope, audience, challenge;
  };

  Reply token(Call& call);
  std::variant<AuthenticatedClient, Reply> authenticateClient(const Call& call, const FormFields& form) const;
  Reply clientCredentials(const AuthenticatedClient& client, const FormFields& form);
  Reply refresh(const AuthenticatedClient& client, const FormFields& form);
  Reply authorizationCode(const AuthenticatedClient& client, const FormFields& form);
  Reply tokenAnswer(const Grant& grant, bool withRefresh);

  Reply authorize(Call& call);
  Reply approve(Call& call);
  Reply redirectWithCode(const AuthRequest& request);

  Claims claimsFor(const Grant& grant) const;

  const Options& options_;
  std::string issuer_;
  std::string signingKey_;
  std::optional<ClientConfig> generated_;
  std::map<std::string, ClientConfig> clients_;
  bool openPublicClients_;

  mutable std::mutex mutex_;  // guards the three maps below
  std::map<std::string, Code> codes_;
  std::map<std::string, Grant> refreshTokens_;
  std::map<std::string, AuthRequest> pendingConsents_;
};

// The OAuth2 error answer: {"error":"...","error_description":"..."}.
Reply OAuthError(int status, std::string_view error, std::string_view description);

}  // namespace devserver
