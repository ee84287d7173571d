// The authorization endpoint: automatic consent, or a small approval page.
#include "devserver/crypto.h"
#include "devserver/identity.h"
#include "platform/strings.h"

namespace devserver {

namespace {

// Only a plain-HTTP loopback address may receive codes: the browser login's local server.
bool isLoopbackRedirect(const std::string& uri) {
  constexpr std::string_view kScheme = "http://";
  if (!platform::HasPrefixFold(uri, kScheme) || uri.find('#') != std::string::npos) return false;
  std::string_view rest = std::string_view(uri).substr(kScheme.size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?"));
  std::string_view name = host;
  // The colons inside the brackets must not be taken for the port separator: rfind would split
  // "[::1]" into "[:" and ":1]".
  if (host.starts_with("[::1]")) {
    name = host.substr(0, 5);
  } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
  }
  std::string_view port = host.substr(name.size());
  if (!port.empty()) {
    // Refuses a bare colon and text stuck to the bracket, as in "[::1]xy". The digit check below
    // also stops "localhost:80@other", whose name part alone would pass although the browser would
    // go to "other".
    if (port.size() < 2 || port.front() != ':') return false;
    for (char c : port.substr(1)) {
      if (c < '0' || c > '9') return false;
    }
  }
  return platform::EqualFold(name, "localhost") || name == "127.0.0.1" || name == "[::1]";
}

// Both kinds of quotes are escaped too, so the result can also stand inside an attribute value.
std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes the title but inserts body as markup, so callers must escape any request or option text
// they put into it.
Reply htmlPage(int status, const std::string& title, const std::string& body) {
  Reply r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
           "</title></head><body><h1>" + htmlEscape(title) + "</h1>" + body + "</body></html>\n";
  r.headers = {{"Cache-Control", "no-store"}};
  return r;
}

// Appends to a query that may already be there: "/cb?x=1" with code "abc" becomes
// "/cb?x=1&code=abc". Only values are escaped, so names must be plain literals. An empty state is
// left out, as the client sent none to get back.
Reply redirect(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& params) {
  std::string location = uri;
  char sep = uri.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : params) {
    if (value.empty() && name == "state") continue;
    location += sep + name + "=" + FormEscape(value);
    sep = '&';
  }
  Reply r;
  r.status = 302;
  r.contentType = "text/plain";
  r.headers = {{"Location", location}, {"Cache-Control", "no-store"}};
  return r;
}

}  // namespace

Reply Identity::authorize(Call& call) {
  AuthRequest req{call.Query("client_id"), call.Query("redirect_uri"), call.Query("state"),
                  call.Query("scope"),     call.Query("audience"),     call.Query("code_challenge")};
  // Problems with the client or the redirect address are shown here: sending the browser to an
  // address that was not checked would hand codes to anyone.
  if (req.clientId.empty()) return htmlPage(400, "Login failed", "<p>The request names no client.</p>");
  // When the options name no clients, any non-empty id is accepted.
  if (!openPublicClients_ && !clients_.contains(req.clientId)) {
    return htmlPage(400, "Login failed", "<p>Unknown client " + htmlEscape(req.clientId) + ".</p>");
  }
  if (!isLoopbackRedirect(req.redirectUri)) {
    return htmlPage(400, "Login failed", "<p>The redirect address must be a plain-HTTP loopback address.</p>");
  }
  // The redirect address has passed its check by now, so errors can go back to the client, with
  // its state, instead of being shown on a page.
  auto fail = [&](const char* error, const char* description) {
    return redirect(req.redirectUri, {{"error", error}, {"error_description", description}, {"state", req.state}});
  };
  if (call.Query("response_type") != "code")
    return fail("unsupported_response_type", "only response_type=code is supported");
  // The challenge is optional. Accepted are both parameters absent, or a challenge with the method
  // S256; a challenge without a method is refused as well.
  std::string method = call.Query("code_challenge_method");
  if (!req.challenge.empty() && method != "S256")
    return fail("invalid_request", "only the S256 code challenge method is supported");
  if (req.challenge.empty() && !method.empty())
    return fail("invalid_request", "code_challenge_method without code_challenge");
  // With an audience configured, a request that names none is refused too.
  if (!options_.audience.empty() && req.audience != options_.audience)
    return fail("invalid_request", "unknown audience");

  if (options_.autoConsent) return redirectWithCode(req);
  // The form carries only this random value, and the validated request stays on the server, so the
  // submitted form can't change the client, the redirect address or the scope.
  std::string consent = RandomToken();
  {
    std::lock_guard lock(mutex_);
    pendingConsents_[consent] = req;
  }
  return htmlPage(
      200, "Approve login",
      "<p>The application <b>" + htmlEscape(req.clientId) + "</b> asks to act as " + htmlEscape(options_.userEmail) +
          ".</p><form method=\"post\" action=\"/oauth2/approve\"><input type=\"hidden\" name=\"consent\" value=\"" +
          consent +
          "\"><button name=\"decision\" value=\"approve\">Approve</button> "
          "<button name=\"decision\" value=\"deny\">Deny</button></form>");
}

// Finishes a login that authorize left pending, using the request stored there and taking nothing
// from the form but the consent value and the decision.
Reply Identity::approve(Call& call) {
  auto form = ParseForm(call.body);
  if (!form) return htmlPage(400, "Login failed", "<p>Malformed form.</p>");
  AuthRequest req;
  {
    std::lock_guard lock(mutex_);
    auto it = pendingConsents_.find(FirstValue(*form, "consent"));
    if (it == pendingConsents_.end())
      return htmlPage(400, "Login failed", "<p>This login request is unknown or was answered already.</p>");
    // Looked up, moved out and erased under one lock, so of two submissions of the same form only
    // one finds the request. The move must come before erase, which destroys the entry.
    req = std::move(it->second);
    pendingConsents_.erase(it);
  }
  // Anything but "approve" counts as a denial, a missing decision included. The consent is used up
  // either way, so a denied login has to start again at authorize.
  if (FirstValue(*form, "decision") != "approve") {
    return redirect(
        req.redirectUri,
        {{"error", "access_denied"}, {"error_description", "the user denied the login"}, {"state", req.state}});
  }
  return redirectWithCode(req);
}

// Reached directly with automatic consent, or from approve. The code is issued for the user from
// the options, and it keeps the redirect address and the challenge beside the grant.
Reply Identity::redirectWithCode(const AuthRequest& req) {
  Principal user = User();
  Code code{{req.clientId, user, user.email, req.scope, req.audience},
            req.redirectUri,
            req.challenge,
            options_.clock() + options_.codeLifetime};
  std::string value = RandomToken();
  {
    // The code is stored before the redirect is returned, so it is already known when the client
    // comes to exchange it.
    std::lock_guard lock(mutex_);
    codes_[value] = std::move(code);
  }
  return redirect(req.redirectUri, {{"code", value}, {"state", req.state}});
}

}  // namespace devserver
