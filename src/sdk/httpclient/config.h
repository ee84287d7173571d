#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/http/client.h"
#include "sdk/config/config.h"
#include "sdk/config/yrt_config.h"

namespace sdk::httpclient {

// The settings of an API HTTP client. It answers the platform configuration's queries by
// forwarding them to the configuration it carries, so it is itself a platform configuration
// (and, through Token(), the OAuth2 layer's token source). Without a configuration the queries
// answer empty values and Token() fails; Canonicalize builds one.
class Config final : public sdk::config::YRTConfig {
 public:
  // The platform configuration, or none.
  std::shared_ptr<const sdk::config::YRTConfig> YRTConfig;
  // Used only when there is no platform configuration: the API address, the identity
  // provider's base URL and client credentials.
  std::string HostPath;
  std::string AuthURL;
  std::string ClientID;
  std::string ClientSecret;
  // Name of the calling product; empty: no source-channel header is sent.
  std::string SourceChannel;
  // Used only to find TLS settings when there is no platform configuration.
  std::shared_ptr<platform::http::Client> Client;

  std::string APIAddress() const override;
  std::optional<platform::http::TlsSettings> APITLSConfig() const override;
  platform::http::Url PortalURL() const override;
  sdk::profile::UserProfile* Profile() const override;
  std::string SCADAAddress() const override;
  std::optional<platform::http::TlsSettings> SCADATLSConfig() const override;
  platform::Result<platform::oauth2::Token> Token() const override;

  // With a platform configuration: nothing. Otherwise builds one from the environment
  // (FromEnv) and the record's own fields, in this order: HostPath (an "https://" prefix in any
  // letter case is dropped and the shortened value stored back) with the TLS settings of
  // Client's pooled transport, or default ones; AuthURL with the same; the client credentials
  // when both are set. Fails with "failed to construct YRT config: %w". deps reach
  // NewYRTConfig (tests give their own environment and session).
  platform::Error Canonicalize(const sdk::config::Dependencies& deps = {});
};

}  // namespace sdk::httpclient
