// apps get: one app of the project.
#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class appGetResp final : public Resp<std::shared_ptr<models::Secrets20221201GetAppResponse>> {
 public:
  using Resp::Resp;
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->App); }
  void Print() const override {
    // App can be null in an answer; orEmpty gives a record to read either way, so the row is still
    // built.
    const models::Secrets20221201App& app = orEmpty(payload->App);
    // Same table type and column order as the apps listing, so a change to the columns must be
    // made in both.
    ResultTable t = newTable(TableType::App, ui);
    t.AddRow(app.Name, app.Description, app.CreatedAt);
    t.Print();
  }
};

Shown getApp(const Service& s, const Target& t) {
  auto params = located<ss::GetAppParams>(s);
  params.Name = t.name;
  auto ok = s.client.GetApp(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<appGetResp>(s, std::move(ok->Payload));
}

// Refuses the same names as create and delete but reports its own error.
constexpr Check kChecks[] = {{Subject::Name, Refused::EmptyOrDash, &ErrorNoApplicationNameProvided}};

}  // namespace

const ServiceRow appsGetRow{.name = "apps get", .checks = kChecks, .call = getApp, .failureInfo = "Failed to get app"};

}  // namespace qel::command
