// apps delete: removes an app from the project.
#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class appDeleteResp final : public Resp<models::Secrets20221201DeleteAppResponse> {
 public:
  using Resp::Resp;
  // The answer is a free-form JSON value with no member to unwrap, so it is encoded whole.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload); }
  // The message is fixed because the answer has no typed field that could supply the app's name.
  void Print() const override { say("Successfully deleted app"); }
};

Shown deleteApp(const Service& s, const Target& t) {
  auto params = located<ss::DeleteAppParams>(s);
  params.Name = t.name;
  auto ok = s.client.DeleteApp(&params);
  // A failure leaves before any response is built, so the success message cannot follow a failed
  // delete.
  if (!ok) return platform::Fail(ok.error());
  return shown<appDeleteResp>(s, std::move(ok->Payload));
}

constexpr Check kChecks[] = {{Subject::Name, Refused::EmptyOrDash, &ErrorNoAppProvided}};

}  // namespace

const ServiceRow appsDeleteRow{.name = "apps delete", .checks = kChecks, .call = deleteApp};

}  // namespace qel::command
