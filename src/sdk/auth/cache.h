#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/os/env.h"
#include "sdk/auth/rfc3339.h"

namespace sdk::auth {

// The credential cache: what a browser login leaves for later invocations.
struct Cache {
  std::string AccessToken;
  std::string RefreshToken;
  Clock::time_point AccessTokenExpiry{};
  Clock::time_point SessionExpiry{};

  bool operator==(const Cache&) const = default;
};

struct CredentialPaths {
  std::string file;
  std::string dir;
};

// The cache file and its directory: HOME/.config/yrt/credentials.json, or
// HOME/yrttest/credentials.json when YRT_CACHE_TEST_MODE is exactly "true".
platform::Result<CredentialPaths> getCredentialPaths(const platform::os::Environment& env);

// Decodes the file's bytes and checks that both tokens are present.
platform::Result<Cache> jsonToCache(std::string_view data);

// The file's bytes for cache: compact JSON, empty tokens left out, both times always written.
std::string cacheToJson(const Cache& cache);

// The longest a login is accepted for, counted from when it is written.
inline constexpr auto kMaxSessionLifetime = std::chrono::hours(24);

// Stores cache, replacing the file as a whole (mode 0600, also for an older, wider file); the
// directory is created first. A session expiry later than now plus 24 hours is refused.
platform::Error Write(const Cache& cache, const platform::os::Environment& env, Clock::time_point now);

// Loads the file (a regular file of at most 1 MiB) and checks its shape: both tokens present,
// the access token JWT-shaped.
platform::Result<Cache> Read(const platform::os::Environment& env);

// Loads the file for a logout: any record that holds an access token or a refresh token,
// whatever the token's shape and the expiries. Fails as Read does when the file cannot be read
// or decoded, and with "bad format: failed to get cache access token" when it holds no token.
platform::Result<Cache> ReadForLogout(const platform::os::Environment& env);

// Whether the cache file holds a token that a logout must remove.
bool HoldsToken(const platform::os::Environment& env);

// Whether token is three runs of [A-Za-z0-9_-] joined by exactly two dots.
bool isJwtShaped(std::string_view token);

}  // namespace sdk::auth
