#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "platform/error.h"
#include "platform/http/openapi/runtime.h"
#include "sdk/httpclient/config.h"

namespace sdk::httpclient {

// The SDK's version, sent in the source-channel header.
inline constexpr std::string_view Version = "0.23.0";

// Optional hooks of New for tests.
struct NewOptions {
  // Reaches NewYRTConfig when the settings carry no platform configuration.
  sdk::config::Dependencies deps = {};
  // Where middleware failures are reported; null: standard output.
  std::ostream* middlewareOutput = nullptr;
};

// A client runtime bound to the settings' API address, with the empty base path and one scheme
// ("https" when the API has TLS settings, else "http"). Its transport, from the outside in:
// the middleware layer (the source-channel header when SourceChannel is set; path filling with
// the profile's organization and project IDs, copied now, when both are set), the OAuth2 layer
// taking a token from the settings on every request, and a pooled transport with the API TLS
// settings. The caller's record is not changed. Fails only with "invalid config: %w" when
// Canonicalize fails.
platform::Result<std::shared_ptr<platform::http::openapi::Runtime>> New(Config config, const NewOptions& options = {});

}  // namespace sdk::httpclient
