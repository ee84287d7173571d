/*
 * Sends token requests and turns the answers into tokens or errors. RetrieveToken picks an
 * authentication style and calls roundTrip, which builds the request, sends it and passes a 2xx
 * answer to ParseTokenResponse; other statuses become an error with a RetrieveError payload. That
 * payload also tells RetrieveToken that the endpoint did answer, which is what permits a second
 * try with the other style. A style found this way is kept in a mutex-guarded, process-wide map
 * keyed by token URL.
 */
#include "platform/oauth2/token_request.h"

#include <charconv>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/base64.h"
#include "platform/http/openapi/media_type.h"
#include "platform/json/value.h"
#include "platform/strings.h"

namespace platform::oauth2 {

namespace {

// The authentication style that worked for each token URL, for the rest of the process.
struct AuthStyleCache {
  std::mutex mu;
  std::map<std::string, AuthStyle> styles;
};

AuthStyleCache& authStyleCache() {
  static AuthStyleCache cache;
  return cache;
}

http::Request newTokenRequest(const TokenRequest& tr, AuthStyle style, const http::Context& context) {
  // A copy, because detection may build a second request from the same tr, and the credentials
  // added for one style must not reach the other.
  http::Values form = tr.form;
  if (style == AuthStyle::InParams) {
    form["client_id"] = {tr.clientId};
    if (!tr.clientSecret.empty()) form["client_secret"] = {tr.clientSecret};
  }
  http::Request r;
  r.context = context;
  r.method = "POST";
  if (auto url = http::ParseUrl(tr.tokenUrl)) r.url = *url;
  r.body = http::EncodeForm(form);
  r.hasBody = true;
  r.header.Set("Content-Type", "application/x-www-form-urlencoded");
  if (style == AuthStyle::InHeader) {
    // Escaping each part first keeps the separator unambiguous: ID "a:b" with secret "c" becomes
    // "a%3Ab:c" before the base64 step.
    std::string credentials = http::QueryEscape(tr.clientId) + ":" + http::QueryEscape(tr.clientSecret);
    r.header.Set("Authorization", "Basic " + Base64Encode(credentials));
  }
  return r;
}

bool isFormType(std::string_view contentType) {
  // A content type that cannot be parsed counts as not a form, so the body is then read as JSON.
  auto mt = http::openapi::ParseMediaType(contentType);
  return mt && (mt->type == "application/x-www-form-urlencoded" || mt->type == "text/plain");
}

// The answer's fields as texts, from either encoding; numbers keep their exact text.
Result<std::map<std::string, std::string>> answerFields(std::string_view contentType, std::string_view body) {
  std::map<std::string, std::string> fields;
  if (isFormType(contentType)) {
    auto values = http::ParseQuery(body);
    if (!values) return Fail(Wrap("oauth2: cannot parse response: %w", values.error()));
    for (const auto& [k, v] : *values) {
      if (!v.empty()) fields[k] = v.front();
    }
    return fields;
  }
  auto value = json::Parse(body);
  if (!value) return Fail(Wrap("oauth2: cannot parse json: %w", value.error()));
  if (value->kind() != json::Value::Kind::Object) {
    return Fail(NewError("oauth2: cannot parse json: the answer is not an object"));
  }
  for (const auto& [k, v] : value->Members()) {
    // Members of other kinds, such as null or nested objects, are skipped and so look the same as
    // missing ones to the callers.
    if (v.kind() == json::Value::Kind::String || v.kind() == json::Value::Kind::Number) fields[k] = v.Text();
  }
  return fields;
}

// Reads a lifetime in seconds, capped at 2147483647 (about 68 years). Missing text gives 0, which
// the caller takes as no expiry. The number must fill the whole text: "3600" passes, but "3600s"
// stops at the "s" and fails.
Result<std::int64_t> expiresIn(const std::string& text) {
  if (text.empty()) return 0;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::int32_t>::max();
  if (ec != std::errc() || end != text.data() + text.size()) {
    return Fail(NewError("oauth2: cannot parse expires_in " + Quote(text)));
  }
  return std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max());
}

// The start of a body for a one-line message: white space runs become one space, and a body
// longer than a line (an error page) is cut at a character boundary. The whole body stays in
// the error's payload.
std::string oneLine(std::string_view body) {
  constexpr std::size_t kLimit = 200;
  std::string out;
  for (char c : TrimSpace(body)) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (space && !out.empty() && out.back() == ' ') continue;
    out += space ? ' ' : c;
  }
  if (out.size() <= kLimit) return out;
  // out[cut] is the first byte dropped. If a two-byte character fills bytes 199 and 200, byte 200
  // is a continuation byte, so the cut moves back to 199 and the whole character is left out.
  std::size_t cut = kLimit;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  return out.substr(0, cut) + "...";
}

Error failedAnswer(const http::Response& res) {
  RetrieveError e{res.statusCode, res.status, res.body, {}, {}, {}};
  // A body that cannot be parsed is no further error here: the fields stay empty and the message
  // shows the start of the body instead.
  if (auto fields = answerFields(res.header.Get("Content-Type"), res.body)) {
    e.errorCode = (*fields)["error"];
    e.errorDescription = (*fields)["error_description"];
    e.errorUri = (*fields)["error_uri"];
  }
  std::string text = "oauth2: cannot fetch token: " + res.status;
  if (!e.errorCode.empty()) {
    text += ": " + Quote(e.errorCode);
    if (!e.errorDescription.empty()) text += " " + Quote(e.errorDescription);
  } else if (std::string shown = oneLine(res.body); !shown.empty()) {
    text += ": response: " + shown;
  }
  return NewErrorWithPayload(std::move(text), std::move(e));
}

Result<Token> roundTrip(const http::Client& client, const TokenRequest& tr, AuthStyle style, const NowFunc& now,
                        const http::Context& context) {
  auto res = client.Do(newTokenRequest(tr, style, context));
  if (!res) return Fail(res.error());
  if (res->statusCode < 200 || res->statusCode > 299) return Fail(failedAnswer(*res));
  // The clock is read after the answer has arrived, so the lifetime counts from receipt and not
  // from sending.
  auto token = ParseTokenResponse(res->header.Get("Content-Type"), res->body, now());
  if (!token) return token;
  // An answer without a refresh token leaves the one that was sent in use.
  if (token->refreshToken.empty()) token->refreshToken = http::FirstValue(tr.form, "refresh_token");
  return token;
}

}  // namespace

Result<Token> ParseTokenResponse(std::string_view contentType, std::string_view body, Clock::time_point now) {
  auto fields = answerFields(contentType, body);
  if (!fields) return Fail(fields.error());
  Token t;
  t.accessToken = (*fields)["access_token"];
  t.tokenType = (*fields)["token_type"];
  t.refreshToken = (*fields)["refresh_token"];
  auto seconds = expiresIn((*fields)["expires_in"]);
  if (!seconds) return Fail(seconds.error());
  // Zero leaves expiry at its default, which Token::Valid treats as never expiring. A negative
  // lifetime puts the expiry in the past.
  if (*seconds != 0) t.expiry = now + std::chrono::seconds(*seconds);
  // This error has no RetrieveError payload, so a 2xx answer without an access token does not set
  // off a try with the other style.
  if (t.accessToken.empty()) return Fail(NewError("oauth2: server response missing access_token"));
  return t;
}

// AutoDetect as the result means that nothing is remembered for this URL. The lookup uses the
// exact text of the URL.
AuthStyle RememberedAuthStyle(const std::string& tokenUrl) {
  auto& cache = authStyleCache();
  std::lock_guard lock(cache.mu);
  auto it = cache.styles.find(tokenUrl);
  return it == cache.styles.end() ? AuthStyle::AutoDetect : it->second;
}

Result<Token> RetrieveToken(const http::Client& client, const TokenRequest& request, const NowFunc& now,
                            const http::Context& context) {
  AuthStyle style = request.authStyle;
  bool detecting = false;
  if (style == AuthStyle::AutoDetect) {
    // A remembered style is used without detection, so if it fails later there is no fallback to
    // the other one.
    style = RememberedAuthStyle(request.tokenUrl);
    if (style == AuthStyle::AutoDetect) {
      detecting = true;
      style = AuthStyle::InHeader;
    }
  }
  auto token = roundTrip(client, request, style, now, context);
  // The other style is tried only when the endpoint answered: a request that got no answer (no
  // connection, the time-out) would fare no better, and would make the user wait twice as long.
  if (detecting && !token && As<RetrieveError>(token.error()) != nullptr) {
    style = AuthStyle::InParams;
    // Replaces the first result, so when both styles fail the caller sees the error of the second.
    token = roundTrip(client, request, style, now, context);
  }
  if (detecting && token) {
    // Only a detected style that produced a token is stored; one set explicitly in the request is
    // not. The lock is not held during the requests, so concurrent first calls may each detect and
    // store a style.
    auto& cache = authStyleCache();
    std::lock_guard lock(cache.mu);
    cache.styles[request.tokenUrl] = style;
  }
  return token;
}

}  // namespace platform::oauth2
