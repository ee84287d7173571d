/*
 * Answers the platform configuration interface from memory: profile and token come from public
 * members that a test may change, while the addresses, the empty portal URL and the absent TLS
 * settings are fixed.
 */
#pragma once

#include "sdk/config/yrt_config.h"

namespace qel::testing {

// A platform configuration with a settable profile and fixed answers.
class FakeYRTConfig final : public sdk::config::YRTConfig {
 public:
  sdk::profile::UserProfile profile;
  platform::oauth2::Token token{"header.payload.sig", "bearer", "refresh", {}};

  std::string APIAddress() const override { return "127.0.0.1:1"; }
  std::optional<platform::http::TlsSettings> APITLSConfig() const override { return std::nullopt; }
  platform::http::Url PortalURL() const override { return {}; }
  // Points at the member itself, so later changes to profile show through a pointer already taken.
  sdk::profile::UserProfile* Profile() const override { return const_cast<sdk::profile::UserProfile*>(&profile); }
  std::string SCADAAddress() const override { return "127.0.0.1:2"; }
  std::optional<platform::http::TlsSettings> SCADATLSConfig() const override { return std::nullopt; }
  platform::Result<platform::oauth2::Token> Token() const override { return token; }
};

}  // namespace qel::testing
