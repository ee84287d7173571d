// apps: the apps of the project.
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class appListResp final : public Resp<std::shared_ptr<models::Secrets20221201ListAppsResponse>> {
 public:
  using Resp::Resp;
  // Encodes the list itself, so the JSON output has no wrapper object with an apps key around it.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Apps); }
  void Print() const override {
    // The null test comes first because empty() goes through the list pointer.
    if (!payload->Apps || payload->Apps->empty()) {
      ui.ui.Warn("No apps were found. Try running `qel apps create` to create a new application");
      return;
    }
    newTable(TableType::App, ui).PrintRows(*payload->Apps, [](const auto& item, auto&& add) {
      const models::Secrets20221201App& app = orEmpty(item);
      add(app.Name, app.Description, app.CreatedAt);
    });
  }
};

Shown listApps(const Service& s, const Target&) {
  auto params = located<ss::ListAppsParams>(s);
  auto ok = s.client.ListApps(&params);
  if (!ok) return platform::Fail(ok.error());
  // The payload is moved into the response, so ok->Payload must not be used after this.
  return shown<appListResp>(s, std::move(ok->Payload));
}

}  // namespace

// No checks: listing takes no name, and listApps ignores its Target.
const ServiceRow appsRow{.name = "apps", .checks = {}, .call = listApps};

}  // namespace qel::command
