/*
 * Builds the form of a client-credentials request and hands it to the fetcher, which sends it and
 * parses the answer. Nothing is cached here.
 */
#include "platform/oauth2/client_credentials.h"

#include "platform/strings.h"

namespace platform::oauth2 {

ClientCredentialsTokenSource::ClientCredentialsTokenSource(ClientCredentialsConfig config,
                                                           std::shared_ptr<const http::Client> client, NowFunc now)
    : config_(std::move(config)), fetch_{std::move(client), std::move(now)} {}

Result<Token> ClientCredentialsTokenSource::GetToken() {
  http::Values form{{"grant_type", {"client_credentials"}}};
  if (!config_.scopes.empty()) form["scope"] = {Join(config_.scopes, " ")};
  for (const auto& [name, values] : config_.endpointParams) {
    // grant_type may be replaced, for token endpoints that want a grant of their own name.
    if (name != "grant_type" && form.contains(name)) {
      // Reached for "scope" only when scopes are configured; with none, the form has no such field
      // yet and the endpoint parameter is accepted. The failure comes before any request is sent.
      return Fail(NewError("oauth2: cannot overwrite parameter " + Quote(name)));
    }
    form[name] = values;
  }
  return fetch_(
      TokenRequest{config_.clientId, config_.clientSecret, config_.tokenUrl, config_.authStyle, std::move(form)});
}

}  // namespace platform::oauth2
