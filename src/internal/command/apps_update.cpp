// apps update: replaces the description of an app.
#include <fmt/format.h>

#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

const platform::Error errNoDescription = platform::NewError("no description was provided");

class appUpdateResp final : public Resp<std::shared_ptr<models::Secrets20221201UpdateAppResponse>> {
 public:
  using Resp::Resp;
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->App); }
  void Print() const override { say(fmt::format("Successfully updated app with name {}", orEmpty(payload->App).Name)); }
};

Shown updateApp(const Service& s, const Target& t) {
  auto params = located<ss::UpdateAppParams>(s);
  params.Name = t.name;
  params.Body.Description = t.description;
  auto ok = s.client.UpdateApp(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<appUpdateResp>(s, std::move(ok->Payload));
}

// The flag's default "-" means it was not given; an empty description is a value.
constexpr Check kChecks[] = {{Subject::Description, Refused::Dash, &errNoDescription}};

}  // namespace

const ServiceRow appsUpdateRow{.name = "apps update", .checks = kChecks, .call = updateApp};

}  // namespace qel::command
