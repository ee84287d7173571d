#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/url.h"
#include "platform/oauth2/token.h"
#include "platform/oauth2/token_request.h"

namespace platform::oauth2 {

// Settings of the client-credentials grant.
struct ClientCredentialsConfig {
  std::string clientId;
  std::string clientSecret;
  std::string tokenUrl;
  std::vector<std::string> scopes;
  // Further form fields ("audience", ...). One may replace grant_type; one named "scope" while
  // scopes are set fails the request ("oauth2: cannot overwrite parameter \"scope\"").
  http::Values endpointParams;
  AuthStyle authStyle = AuthStyle::AutoDetect;
};

// The client-credentials grant: every GetToken makes one token request with grant_type
// "client_credentials", "scope" (the scopes joined by spaces, when any) and the endpoint
// parameters. Wrap it in a ReuseTokenSource to reuse tokens.
class ClientCredentialsTokenSource final : public TokenSource {
 public:
  ClientCredentialsTokenSource(ClientCredentialsConfig config, std::shared_ptr<const http::Client> client,
                               NowFunc now = Clock::now);
  Result<Token> GetToken() override;

 private:
  ClientCredentialsConfig config_;
  TokenFetcher fetch_;
};

}  // namespace platform::oauth2
