/*
 * Assembles the runtime that sends API requests. The settings are completed first, then the
 * transports are stacked: middleware outside, the OAuth2 transport within it and the connection
 * pool innermost. The token source shares ownership of the settings, so they live as long as the
 * transport that needs them.
 */
#include "sdk/httpclient/httpclient.h"

#include <fmt/format.h>

#include "platform/http/transport.h"
#include "platform/oauth2/transport.h"
#include "sdk/httpclient/middleware.h"

namespace sdk::httpclient {

namespace {

// The OAuth2 layer's view of the settings: every request asks them for a token.
class configTokenSource final : public platform::oauth2::TokenSource {
 public:
  explicit configTokenSource(std::shared_ptr<const Config> config) : config_(std::move(config)) {}
  platform::Result<platform::oauth2::Token> GetToken() override { return config_->Token(); }

 private:
  std::shared_ptr<const Config> config_;
};

// Either layer is left out when its data is missing, so the list may be empty. A channel "shop"
// gives the text "shop yrt-api-sdk/" followed by Version.
std::vector<Middleware> middlewareFor(const Config& config) {
  std::vector<Middleware> list;
  if (!config.SourceChannel.empty()) {
    list.push_back(withSourceChannel(fmt::format("{} yrt-api-sdk/{}", config.SourceChannel, Version)));
  }
  // Checked once, while the client is built: a profile filled in later adds no layer.
  if (const sdk::profile::UserProfile* profile = config.Profile();
      profile != nullptr && !profile->OrganizationID.empty() && !profile->ProjectID.empty()) {
    list.push_back(withOrgAndProjectIDs(profile->OrganizationID, profile->ProjectID));
  }
  return list;
}

}  // namespace

platform::Result<std::shared_ptr<platform::http::openapi::Runtime>> New(Config config, const NewOptions& options) {
  // Must come before the settings are queried, since without a platform configuration the address
  // and profile would be empty. It works on this function's own copy of config.
  if (platform::Error err = config.Canonicalize(options.deps))
    return platform::Fail(platform::Wrap("invalid config: %w", err));
  auto settings = std::make_shared<const Config>(std::move(config));

  // One value decides two things that must agree: the pool's TLS settings and the scheme below,
  // "https" when present and "http" when empty.
  std::optional<platform::http::TlsSettings> tls = settings->APITLSConfig();
  static const platform::os::ProcessEnvironment kProcess;
  auto pooled = platform::http::DefaultPooledTransport(options.deps.env ? *options.deps.env : kProcess);
  pooled->SetTls(tls);
  auto oauth = std::make_shared<platform::oauth2::Transport>(pooled, std::make_shared<configTokenSource>(settings));
  auto layers = std::make_shared<roundTripperWithMiddleware>(oauth, middlewareFor(*settings), options.middlewareOutput);

  auto runtime = std::make_shared<platform::http::openapi::Runtime>(settings->APIAddress(), "",
                                                                    std::vector<std::string>{tls ? "https" : "http"});
  runtime->SetTransport(std::move(layers));
  return runtime;
}

}  // namespace sdk::httpclient
