/*
 * Signs and verifies access tokens as HS256 JWTs. SignToken joins the encoded header and claims
 * with a dot and appends the HMAC of exactly that text; VerifyToken cuts the same text out of the
 * token, checks the HMAC and only then parses the payload. The claim names in claimsJson and
 * VerifyToken must match, since a text claim that is not found reads back as empty.
 */
#include "devserver/jwt.h"

#include "devserver/crypto.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace devserver {

namespace {

std::string claimsJson(const Claims& c) {
  platform::json::Writer w(false);
  w.BeginObject();
  w.Key("iss").String(c.issuer).Key("sub").String(c.subject).Key("aud").String(c.audience);
  w.Key("iat").Int(UnixSeconds(c.issuedAt)).Key("exp").Int(UnixSeconds(c.expiresAt));
  // A fresh random jti makes tokens differ even when their claims and times are equal.
  w.Key("jti").String(RandomToken(12)).Key("client_id").String(c.clientId);
  if (!c.scope.empty()) w.Key("scope").String(c.scope);
  w.Key("principal_type").String(c.principal.type);
  if (!c.principal.name.empty()) w.Key("name").String(c.principal.name);
  if (!c.principal.email.empty()) w.Key("email").String(c.principal.email);
  w.EndObject();
  return w.Take();
}

std::string text(const platform::json::Value& obj, const char* key) {
  const auto* v = obj.Find(key);
  return v && v->kind() == platform::json::Value::Kind::String ? v->Text() : std::string();
}

platform::Result<Time> seconds(const platform::json::Value& obj, const char* key) {
  const auto* v = obj.Find(key);
  if (!v || v->kind() != platform::json::Value::Kind::Number)
    return platform::Fail(platform::NewError("token lacks its times"));
  try {
    // stoll throws when the number does not fit a long long; the catch turns that into an error
    // value.
    return Time{} + std::chrono::seconds(std::stoll(v->Text()));
  } catch (const std::exception&) {
    return platform::Fail(platform::NewError("token times are malformed"));
  }
}

}  // namespace

std::string SignToken(const Claims& claims, const std::string& key) {
  std::string signingInput =
      Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(claimsJson(claims));
  return signingInput + "." + Base64UrlEncode(HmacSha256(key, signingInput));
}

platform::Result<Claims> VerifyToken(const std::string& token, const std::string& key, Time now) {
  auto invalid = [] { return platform::Fail(platform::NewError("invalid access token")); };
  std::size_t first = token.find('.');
  std::size_t last = token.rfind('.');
  // Needs two dots: a.b has first equal to last and is refused, while a.b.c gives the signing
  // input a.b, the payload b and the signature c.
  if (first == std::string::npos || first == last) return invalid();
  std::string signingInput = token.substr(0, last);
  auto signature = Base64UrlDecode(std::string_view(token).substr(last + 1));
  // The HMAC is taken over the text as received, and the token's own header is never consulted, so
  // its alg has no say in the check.
  if (!signature || !ConstantTimeEqual(*signature, HmacSha256(key, signingInput))) return invalid();
  auto payload = Base64UrlDecode(std::string_view(token).substr(first + 1, last - first - 1));
  if (!payload) return invalid();
  auto obj = platform::json::Parse(*payload);
  if (!obj || obj->kind() != platform::json::Value::Kind::Object) return invalid();
  Claims c;
  c.issuer = text(*obj, "iss");
  c.subject = text(*obj, "sub");
  c.audience = text(*obj, "aud");
  c.clientId = text(*obj, "client_id");
  c.scope = text(*obj, "scope");
  c.principal = {text(*obj, "email"), text(*obj, "name"), text(*obj, "principal_type")};
  auto iat = seconds(*obj, "iat");
  auto exp = seconds(*obj, "exp");
  if (!iat || !exp) return invalid();
  c.issuedAt = *iat;
  c.expiresAt = *exp;
  // Checked last, so a token reported as expired had a valid signature. With exp 100 it passes at
  // 99 and fails at 100.
  if (now >= c.expiresAt) return platform::Fail(platform::NewError("access token expired"));
  return c;
}

}  // namespace devserver
