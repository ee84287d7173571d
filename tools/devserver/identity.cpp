/*
 * Signs access tokens for grants and checks them again when they arrive as bearer tokens. Both
 * directions use the same per-instance key and the clock from the options, so tokens stop being
 * valid when the instance is replaced. The options are held by reference and the route handlers
 * capture this, so the options must outlive the object, and the object its routes.
 */
#include "devserver/identity.h"

#include "devserver/crypto.h"
#include "platform/json/writer.h"
#include "platform/strings.h"

namespace devserver {

Reply OAuthError(int status, std::string_view error, std::string_view description) {
  platform::json::Writer w(false);
  w.BeginObject().Key("error").String(error).Key("error_description").String(description).EndObject();
  Reply r = JsonReply(status, w.Take());
  r.headers = {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}};
  return r;
}

Identity::Identity(const Options& options, std::string issuer)
    : options_(options),
      issuer_(std::move(issuer)),
      signingKey_(RandomBytes(32)),
      openPublicClients_(options.clients.empty()) {
  // Of two configured clients with the same id, the later one wins.
  for (const auto& c : options.clients) clients_[c.id] = c;
  if (clients_.empty()) {
    // clients_ is never empty after this, which is why openPublicClients_ was set from the options
    // and not from the map.
    generated_ = ClientConfig{"qel-devserver-client", RandomToken(24), true, true};
    clients_[generated_->id] = *generated_;
  }
}

void Identity::AddRoutes(Router& router) {
  router.Add("POST", "/oauth2/token", [this](Call& c) { return token(c); });
  router.Add("GET", "/oauth2/auth", [this](Call& c) { return authorize(c); });
  router.Add("POST", "/oauth2/approve", [this](Call& c) { return approve(c); });
}

Principal Identity::User() const { return {options_.userEmail, options_.userName, "TYPE_USER"}; }

// Reads the clock once, so that the expiry is exactly one token lifetime after the issue time. A
// grant without an audience gets the issuer as its audience.
Claims Identity::claimsFor(const Grant& grant) const {
  Time now = options_.clock();
  return {issuer_,
          grant.subject,
          grant.audience.empty() ? issuer_ : grant.audience,
          grant.clientId,
          grant.scope,
          grant.principal,
          now,
          now + options_.tokenLifetime};
}

std::string Identity::IssueAccessToken(const std::string& clientId, const Principal& principal) const {
  // A user's token has the email as its subject, any other principal's the client id.
  Grant g{clientId, principal, principal.type == "TYPE_USER" ? principal.email : clientId, "", ""};
  return SignToken(claimsFor(g), signingKey_);
}

std::optional<Reply> Identity::Authenticate(Call& call) const {
  std::string header = call.Header("authorization");
  std::size_t space = header.find(' ');
  if (header.empty()) return Unauthenticated("missing bearer token");
  // The scheme is compared without regard to case, and a header with no space, such as a lone
  // "Bearer", is refused here.
  if (space == std::string::npos || !platform::EqualFold(header.substr(0, space), "bearer")) {
    return Unauthenticated("the authorization header does not carry a bearer token");
  }
  auto claims = VerifyToken(std::string(platform::TrimSpace(header.substr(space + 1))), signingKey_, options_.clock());
  if (!claims) return Unauthenticated(claims.error().Text());
  // The audience is checked only when the options name one.
  if (!options_.audience.empty() && claims->audience != options_.audience) {
    return Unauthenticated("access token is for another audience");
  }
  // Set only after every check has passed, so a refused call doesn't get a caller from here.
  call.caller = std::move(*claims);
  return std::nullopt;
}

Reply Identity::tokenAnswer(const Grant& grant, bool withRefresh) {
  platform::json::Writer w(false);
  w.BeginObject().Key("access_token").String(SignToken(claimsFor(grant), signingKey_));
  w.Key("token_type").String("bearer").Key("expires_in").Int(options_.tokenLifetime.count());
  if (withRefresh) {
    std::string refreshToken = RandomToken();
    {
      // The whole grant is stored under the new token. The lock covers only the map, as signing
      // and random bytes don't need it.
      std::lock_guard lock(mutex_);
      refreshTokens_[refreshToken] = grant;
    }
    w.Key("refresh_token").String(refreshToken);
  }
  if (!grant.scope.empty()) w.Key("scope").String(grant.scope);
  w.EndObject();
  Reply r = JsonReply(200, w.Take());
  r.headers = {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}};
  return r;
}

}  // namespace devserver
