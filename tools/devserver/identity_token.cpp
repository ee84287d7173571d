// The token endpoint: client authentication and the three grants.
#include "devserver/crypto.h"
#include "devserver/identity.h"
#include "platform/strings.h"

namespace devserver {

namespace {

// Answers token requests: token checks the form encoding, authenticates the client and picks the
// grant by grant_type; the grant then ends in an OAuthError reply or in tokenAnswer. A failed
// client authentication ends the request before a grant runs, so it uses up no code and no refresh
// token. Codes and refresh tokens are looked up and removed in one step under mutex_, so of two
// requests racing for the same one, one gets it. Later checks work on the removed entry, without
// the lock.
Reply invalidClient(std::string_view description, bool basic) {
  Reply r = OAuthError(401, "invalid_client", description);
  if (basic) r.headers.emplace_back("WWW-Authenticate", R"(Basic realm="qel-devserver")");
  return r;
}

// Takes the entry under key out of map, under mu, when there is one and it fits; an entry that
// does not fit stays. What a code or a refresh token stands for is redeemed once.
template <class Map, class Fits>
std::optional<typename Map::mapped_type> redeem(std::mutex& mu, Map& map, const std::string& key, const Fits& fits) {
  std::lock_guard lock(mu);
  auto it = map.find(key);
  // fits runs with mu held, so it must not lock mu itself. The caller gets the same empty result
  // for a missing key and for an entry that does not fit.
  if (it == map.end() || !fits(it->second)) return std::nullopt;
  // Moved out first, because erase destroys the element it refers to.
  auto entry = std::move(it->second);
  map.erase(it);
  return entry;
}

struct Presented {
  std::string id, secret;
  bool basic = false;
};

// The credentials of an "Authorization: Basic" header, each part form-unescaped.
std::optional<Presented> basicCredentials(const std::string& header) {
  std::size_t space = header.find(' ');
  if (space == std::string::npos || !platform::EqualFold(header.substr(0, space), "basic")) return std::nullopt;
  auto decoded = Base64Decode(platform::TrimSpace(header.substr(space + 1)));
  if (!decoded) return std::nullopt;
  // Split before unescaping, so an ID can hold an escaped colon: a%3Ab:x gives the ID a:b and the
  // secret x. Later colons stay in the secret.
  std::size_t colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  auto id = PercentDecode(decoded->substr(0, colon), true);
  auto secret = PercentDecode(decoded->substr(colon + 1), true);
  if (!id || !secret) return std::nullopt;
  return Presented{*id, *secret, true};
}

}  // namespace

// Yields either the client or a finished error reply. A non-empty Authorization header settles the
// method: if it cannot be read the request is refused, with no fallback to the form fields.
std::variant<Identity::AuthenticatedClient, Reply> Identity::authenticateClient(const Call& call,
                                                                                const FormFields& form) const {
  std::string header = call.Header("authorization");
  Presented p;
  if (!header.empty()) {
    auto basic = basicCredentials(header);
    if (!basic) return invalidClient("malformed Basic client credentials", true);
    // A client_id in the form beside the header is let through; the ID from the header is the one
    // used.
    if (form.contains("client_secret")) {
      return OAuthError(400, "invalid_request", "client credentials were presented in more than one way");
    }
    p = *basic;
  } else {
    p = {FirstValue(form, "client_id"), FirstValue(form, "client_secret"), false};
  }
  if (p.id.empty()) return invalidClient("client authentication is required", p.basic);

  auto it = clients_.find(p.id);
  if (it == clients_.end()) {
    // An unlisted ID passes only without a secret, and false marks it as not confidential, which
    // clientCredentials refuses.
    if (openPublicClients_ && p.secret.empty()) return AuthenticatedClient{p.id, false};
    return invalidClient("unknown client", p.basic);
  }
  const ClientConfig& c = it->second;
  // The method is checked before the secret, so a client using a disabled method gets this answer
  // whether or not its secret is right.
  if (p.basic && !c.allowBasic) return invalidClient("this client may not authenticate with HTTP Basic", true);
  if (!p.basic && !c.allowForm) return invalidClient("this client may not authenticate with form fields", false);
  if (!ConstantTimeEqual(p.secret, c.secret)) return invalidClient("client authentication failed", p.basic);
  // Whether a client is confidential depends on its configured secret. One configured without a
  // secret must present none, and counts as public.
  return AuthenticatedClient{c.id, !c.secret.empty()};
}

Reply Identity::token(Call& call) {
  std::string type = call.Header("content-type");
  // A prefix match, so a parameter such as "; charset=utf-8" may follow the media type.
  if (!platform::HasPrefixFold(type, "application/x-www-form-urlencoded")) {
    return OAuthError(400, "invalid_request", "the token request must be form-encoded");
  }
  auto form = ParseForm(call.body);
  if (!form) return OAuthError(400, "invalid_request", "malformed form body");
  auto client = authenticateClient(call, *form);
  if (auto* refused = std::get_if<Reply>(&client)) return *refused;
  // A reference into client, which therefore has to live until the grant has returned.
  const auto& who = std::get<AuthenticatedClient>(client);

  std::string grantType = FirstValue(*form, "grant_type");
  if (grantType.empty()) return OAuthError(400, "invalid_request", "grant_type is missing");
  if (grantType == "client_credentials") return clientCredentials(who, *form);
  if (grantType == "refresh_token") return refresh(who, *form);
  if (grantType == "authorization_code") return authorizationCode(who, *form);
  return OAuthError(400, "unsupported_grant_type", "grant type " + grantType + " is not supported");
}

Reply Identity::clientCredentials(const AuthenticatedClient& client, const FormFields& form) {
  if (!client.confidential) {
    return OAuthError(400, "unauthorized_client", "a public client cannot use the client_credentials grant");
  }
  std::string audience = FirstValue(form, "audience");
  // With an audience configured, a request that names none is refused too; with none configured,
  // whatever the request names goes into the grant.
  if (!options_.audience.empty() && audience != options_.audience) {
    return OAuthError(400, "invalid_request", "unknown audience");
  }
  // No user takes part, so the client is its own principal: no email, its ID as the name.
  Grant g{client.id, {"", client.id, "TYPE_SERVICE"}, client.id, FirstValue(form, "scope"), audience};
  return tokenAnswer(g, false);
}

Reply Identity::refresh(const AuthenticatedClient& client, const FormFields& form) {
  std::string presented = FirstValue(form, "refresh_token");
  if (presented.empty()) return OAuthError(400, "invalid_request", "refresh_token is missing");
  // Rotation: a refresh token is good for one use; the answer carries its successor. One issued
  // to another client is left as it was.
  auto grant = redeem(mutex_, refreshTokens_, presented, [&](const Grant& g) { return g.clientId == client.id; });
  // Unknown tokens and those of another client end up here alike, so the reply cannot tell the
  // caller which it was.
  if (!grant) {
    return OAuthError(400, "invalid_grant", "the refresh token is invalid, expired or was issued to another client");
  }
  return tokenAnswer(*grant, true);
}

Reply Identity::authorizationCode(const AuthenticatedClient& client, const FormFields& form) {
  std::string presented = FirstValue(form, "code");
  if (presented.empty()) return OAuthError(400, "invalid_request", "code is missing");
  // A code is consumed by its first redemption, successful or not.
  auto redeemed = redeem(mutex_, codes_, presented, [](const Code&) { return true; });
  if (!redeemed) return OAuthError(400, "invalid_grant", "the authorization code is invalid or was used already");
  const Code& code = *redeemed;
  // The code is already out of the map, so a client failing this or a later check needs a new one.
  // The expiry instant itself is too late: a code expiring at second 60 works at 59 and fails at
  // 60.
  if (options_.clock() >= code.expiresAt) return OAuthError(400, "invalid_grant", "the authorization code expired");
  if (code.grant.clientId != client.id)
    return OAuthError(400, "invalid_grant", "the code was issued to another client");
  if (FirstValue(form, "redirect_uri") != code.redirectUri) {
    return OAuthError(400, "invalid_grant", "redirect_uri does not match the authorization request");
  }
  // A code stored without a challenge needs no verifier. Otherwise this is the S256 method of
  // PKCE: the base64url form of the verifier's SHA-256 must equal the stored challenge.
  if (!code.challenge.empty()) {
    std::string verifier = FirstValue(form, "code_verifier");
    if (verifier.empty() || !ConstantTimeEqual(Base64UrlEncode(Sha256(verifier)), code.challenge)) {
      return OAuthError(400, "invalid_grant", "code_verifier does not match the code challenge");
    }
  }
  return tokenAnswer(code.grant, true);
}

}  // namespace devserver
