/*
 * Keeps the login's tokens and expiry times as a JSON file under the user's home directory. Write
 * checks the session length and replaces the file; Read and ReadForLogout both load it through
 * readCacheFile and decode but differ in strictness. Read wants both tokens and a JWT-shaped
 * access token, while ReadForLogout settles for either token. Neither compares the expiry times
 * with the clock. The file's location is worked out anew from the environment on each call, so
 * reader and writer agree only when given the same settings.
 */
#include "sdk/auth/cache.h"

#include <fmt/format.h>

#include "platform/json/value.h"
#include "platform/json/writer.h"
#include "platform/os/file.h"

namespace sdk::auth {

namespace {

using platform::Error;
using platform::Fail;
using platform::NewError;
using platform::json::Value;

// Two tokens and two times; anything larger is not a cache.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

// Errors here carry their cause as text only, so nothing relies on the inner chain.
Error textError(std::string_view format, const Error& cause) {
  // The format arrives at run time, hence fmt::runtime; it needs one {} placeholder. The cause
  // goes in as an argument, so braces in its text are not interpreted.
  return NewError(fmt::format(fmt::runtime(format), cause.Text()));
}

// A missing or null key leaves out as it was and counts as success; it is up to the callers of
// decode to decide which tokens they require. Any other non-string kind is an error.
Error decodeToken(const Value& obj, std::string_view key, std::string& out) {
  const Value* v = obj.Find(key);
  if (v == nullptr || v->IsNull()) return {};
  if (v->kind() != Value::Kind::String) {
    return NewError(fmt::format("cannot decode {} into field {} of type string", KindName(v->kind()), key));
  }
  out = v->Text();
  return {};
}

// Follows the same rule as decodeToken: a missing or null time keeps the value already in out, and
// only a string that parses as RFC 3339 replaces it.
Error decodeTime(const Value& obj, std::string_view key, Clock::time_point& out) {
  const Value* v = obj.Find(key);
  if (v == nullptr || v->IsNull()) return {};
  if (v->kind() != Value::Kind::String) {
    return NewError(fmt::format("cannot decode {} into field {} of type time", KindName(v->kind()), key));
  }
  auto t = ParseRfc3339(v->Text());
  if (!t) return t.error();
  out = *t;
  return {};
}

// Fills cache field by field and stops at the first error, so a failed call can leave earlier
// fields set; callers discard the record in that case.
Error decode(std::string_view data, Cache& cache) {
  auto parsed = platform::json::Parse(data);
  if (!parsed) return parsed.error();
  // A bare JSON null is accepted as an empty record, which the callers' token checks then turn
  // down.
  if (parsed->IsNull()) return {};
  if (parsed->kind() != Value::Kind::Object) {
    return NewError(fmt::format("cannot decode {} into the cache record", KindName(parsed->kind())));
  }
  if (auto err = decodeToken(*parsed, "access_token", cache.AccessToken)) return err;
  if (auto err = decodeToken(*parsed, "refresh_token", cache.RefreshToken)) return err;
  if (auto err = decodeTime(*parsed, "access_token_expiry", cache.AccessTokenExpiry)) return err;
  return decodeTime(*parsed, "session_expiry", cache.SessionExpiry);
}

bool tokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Judges the shape alone: "a.b.c" has two dots and passes, "a.b" fails, and so does a token with a
// character outside the base64url alphabet, such as '=' or '+'. Nothing is decoded.
bool isJwtShaped(std::string_view token) {
  int dots = 0;
  for (char c : token) {
    if (c == '.') {
      ++dots;
    } else if (!tokenChar(c)) {
      return false;
    }
  }
  return dots == 2;
}

platform::Result<CredentialPaths> getCredentialPaths(const platform::os::Environment& env) {
  auto home = env.HomeDir();
  if (!home) return Fail(textError("failed to retrieve user's home directory path: {}", home.error()));
  // Only the exact value "true" selects the test directory; an unset variable compares unequal to
  // it.
  const bool testMode = env.Lookup("YRT_CACHE_TEST_MODE") == std::optional<std::string>("true");
  std::string dir = testMode ? platform::os::JoinPath(*home, "yrttest")
                             : platform::os::JoinPath(platform::os::JoinPath(*home, ".config"), "yrt");
  std::string file = platform::os::JoinPath(dir, "credentials.json");
  return CredentialPaths{std::move(file), std::move(dir)};
}

platform::Result<Cache> jsonToCache(std::string_view data) {
  Cache cache;
  if (auto err = decode(data, cache)) return Fail(textError("failed to unmarshal the raw data to json: {}", err));
  if (cache.AccessToken.empty()) return Fail(NewError("failed to get cache access token"));
  if (cache.RefreshToken.empty()) return Fail(NewError("failed to get cache refresh token"));
  return cache;
}

// Empty tokens are left out rather than written as empty strings, and decodeToken reads a missing
// key back as empty. Both times are written regardless.
std::string cacheToJson(const Cache& cache) {
  platform::json::Writer w;
  w.BeginObject();
  if (!cache.AccessToken.empty()) w.Key("access_token").String(cache.AccessToken);
  if (!cache.RefreshToken.empty()) w.Key("refresh_token").String(cache.RefreshToken);
  w.Key("access_token_expiry").String(FormatRfc3339(cache.AccessTokenExpiry));
  w.Key("session_expiry").String(FormatRfc3339(cache.SessionExpiry));
  w.EndObject();
  return w.Take();
}

Error Write(const Cache& cache, const platform::os::Environment& env, Clock::time_point now) {
  auto paths = getCredentialPaths(env);
  if (!paths) return textError("failed to retrieve credential path and directory: {}", paths.error());
  if (auto err = platform::os::MkdirAll(paths->dir, 0755)) {
    return textError("failed to create credential directory: {}", err);
  }
  // The comparison is strict, so an expiry exactly at the limit passes. The browser login relies
  // on this: it sets the expiry to its own now plus 24 hours just before calling here. A refusal
  // at this point leaves an existing cache file untouched, though the directory may already have
  // been created.
  if (cache.SessionExpiry > now + kMaxSessionLifetime) return NewError("session expiry greater than 24 hours");
  // A temporary file renamed over the old one: a failed write never leaves a truncated cache,
  // and the tokens are never readable by others, whatever mode an older file had.
  // Temporary files of writes killed before their rename hold tokens too; they go first.
  const platform::os::AtomicWriteOptions options{.newFileMode = 0600, .forceMode = true, .removeStale = true};
  if (auto err = platform::os::WriteFileAtomic(paths->file, cacheToJson(cache), options)) {
    return textError("failed to write credentials to the cache file: {}", err);
  }
  return {};
}

namespace {

platform::Result<std::string> readCacheFile(const platform::os::Environment& env) {
  auto paths = getCredentialPaths(env);
  if (!paths) return Fail(textError("failed to retrieve credential path and directory: {}", paths.error()));
  // Reads at most 1 << 20 = 1,048,576 bytes.
  auto data = platform::os::ReadRegularFile(paths->file, kMaxFileBytes);
  if (!data) return Fail(textError("failed to read file from user's credential path: {}", data.error()));
  return data;
}

}  // namespace

// Accepts a cache that holds just one of the two tokens and skips the JWT check, so a record Read
// would refuse can still be used to log out.
platform::Result<Cache> ReadForLogout(const platform::os::Environment& env) {
  auto data = readCacheFile(env);
  if (!data) return Fail(data.error());
  Cache cache;
  if (auto err = decode(*data, cache)) {
    // Wrapped twice to give the same wording Read produces through jsonToCache: "bad format:
    // failed to unmarshal the raw data to json: ...".
    return Fail(textError("bad format: {}", textError("failed to unmarshal the raw data to json: {}", err)));
  }
  if (cache.AccessToken.empty() && cache.RefreshToken.empty()) {
    return Fail(NewError("bad format: failed to get cache access token"));
  }
  return cache;
}

// Every failure, including a missing file or undecodable content, comes out as false.
bool HoldsToken(const platform::os::Environment& env) { return ReadForLogout(env).has_value(); }

platform::Result<Cache> Read(const platform::os::Environment& env) {
  auto data = readCacheFile(env);
  if (!data) return Fail(data.error());
  auto cache = jsonToCache(*data);
  if (!cache) return Fail(textError("bad format: {}", cache.error()));
  if (!isJwtShaped(cache->AccessToken)) return Fail(NewError("bad format: access token is not a valid JWT"));
  return cache;
}

}  // namespace sdk::auth
