// secrets create: a new secret in an app.
#include <fmt/format.h>

#include "internal/clients/tamber_secrets/client/secret_service/status_answer.h"
#include "internal/command/errors.h"
#include "internal/command/service_command.h"
#include "platform/strings.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsCreateResp final : public Resp<std::shared_ptr<models::Secrets20221201CreateAppKVSecretResponse>> {
 public:
  using Resp::Resp;
  // The whole answer: an object with the key "secret".
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, *payload); }
  void Print() const override {
    say(fmt::format("Successfully created secret with name {}", orEmpty(payload->Secret).Name));
  }
};

Shown createSecret(const Service& s, const Target& t) {
  // Secrets are created under the lower-cased name, so that is the one looked up: a lookup
  // under the typed name would let "MyKey" write a new version over an existing "mykey".
  const std::string name = platform::ToLower(t.name);
  auto lookup = inApp<ss::GetAppSecretParams>(s);
  lookup.SecretName = name;
  auto found = s.client.GetAppSecret(&lookup);
  if (found) return platform::Fail(platform::NewError(fmt::format("secret with name {} already exists", name)));
  // Only the service saying that there is no such secret lets the create go ahead: after a
  // failed or garbled lookup the secret may well exist, and the create would write a new
  // version over it.
  const ss::StatusAnswer* answer = ss::StatusError(found.error());
  if (answer == nullptr || !answer->IsCode(404)) return platform::Fail(found.error());
  auto params = inApp<ss::CreateAppKVSecretParams>(s);
  params.Body.SecretName = name;
  params.Body.SecretValue = t.value;
  auto ok = s.client.CreateAppKVSecret(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<secretsCreateResp>(s, std::move(ok->Payload));
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

const ServiceRow secretsCreateRow{
    .name = "secrets create", .checks = kChecks, .call = createSecret, .valueFromInput = true};

}  // namespace qel::command
