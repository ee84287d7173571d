// secrets: the secrets of an app.
#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsListResp final : public Resp<std::shared_ptr<models::Secrets20221201ListAppSecretsResponse>> {
 public:
  using Resp::Resp;
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Secrets); }
  void Print() const override {
    ResultTable t = newTable(TableType::Secret, ui);
    if (payload->Secrets) {
      t.Reserve(payload->Secrets->size());
      for (const auto& item : *payload->Secrets) {
        const models::Secrets20221201Secret& secret = orEmpty(item);
        t.AddRow(secret.Name, secret.LatestVersion, secret.CreatedAt);
      }
    }
    t.Print();
  }
};

Shown listSecrets(const Service& s, const Target&) {
  auto params = inApp<ss::ListAppSecretsParams>(s);
  auto ok = s.client.ListAppSecrets(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<secretsListResp>(s, std::move(ok->Payload));
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

const ServiceRow secretsRow{.name = "secrets", .checks = kChecks, .call = listSecrets};

}  // namespace qel::command
