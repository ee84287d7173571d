// apps create: a new app in the project.
#include <fmt/format.h>

#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class appCreateResp final : public Resp<std::shared_ptr<models::Secrets20221201CreateAppResponse>> {
 public:
  using Resp::Resp;
  // Encodes the created app alone, without the answer struct around it.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->App); }
  void Print() const override { say(fmt::format("Successfully created app with name {}", orEmpty(payload->App).Name)); }
};

Shown createApp(const Service& s, const Target& t) {
  auto params = located<ss::CreateAppParams>(s);
  // The name of a new app travels in the body; get, update and delete put it in params.Name
  // instead.
  params.Body.Name = t.name;
  params.Body.Description = t.description;
  auto ok = s.client.CreateApp(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<appCreateResp>(s, std::move(ok->Payload));
}

// createApp sends the name as it comes, so this check is what turns down an empty name or "-".
constexpr Check kChecks[] = {{Subject::Name, Refused::EmptyOrDash, &ErrorNoAppProvided}};

}  // namespace

const ServiceRow appsCreateRow{.name = "apps create", .checks = kChecks, .call = createApp};

}  // namespace qel::command
