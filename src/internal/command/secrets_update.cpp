// secrets update: a new version of an existing secret.
#include <fmt/format.h>

#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsUpdateResp final : public Resp<std::shared_ptr<models::Secrets20221201CreateAppKVSecretResponse>> {
 public:
  using Resp::Resp;
  // Only the secret's record is written, where create writes the whole answer with its "secret"
  // key.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Secret); }
  void Print() const override {
    say(fmt::format("Successfully updated secret with name {}", orEmpty(payload->Secret).Name));
  }
};

Shown updateSecret(const Service& s, const Target& t) {
  // Only an existing secret is updated; the name is used as typed throughout.
  auto lookup = inApp<ss::GetAppSecretParams>(s);
  lookup.SecretName = t.name;
  // Any failed lookup ends the update, a 404 included, which is the one failure that lets create
  // go on. The write below is the same call that create makes, so without this step an unknown
  // name could become a new secret.
  if (auto found = s.client.GetAppSecret(&lookup); !found) return platform::Fail(found.error());
  auto params = inApp<ss::CreateAppKVSecretParams>(s);
  params.Body.SecretName = t.name;
  params.Body.SecretValue = t.value;
  auto ok = s.client.CreateAppKVSecret(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<secretsUpdateResp>(s, std::move(ok->Payload));
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

// With valueFromInput, a lone argument such as "key" takes its value from piped input, and realRun
// puts it in the target before updateSecret runs.
const ServiceRow secretsUpdateRow{
    .name = "secrets update", .checks = kChecks, .call = updateSecret, .valueFromInput = true};

}  // namespace qel::command
