// secrets delete: removes a secret from an app.
#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsDeleteResp final : public Resp<models::Secrets20221201DeleteAppSecretResponse> {
 public:
  using Resp::Resp;
  // The payload is held by value here, not behind a pointer, and goes to encode whole; encode
  // picks its writer from the type at compile time.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload); }
  void Print() const override { say("Successfully deleted secret"); }
};

// No lookup comes first, unlike in create and update: the delete is sent at once under the name as
// typed, and a failed call's error is handed back unchanged for realRun to print.
Shown deleteSecret(const Service& s, const Target& t) {
  auto params = inApp<ss::DeleteAppSecretParams>(s);
  params.SecretName = t.name;
  auto ok = s.client.DeleteAppSecret(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<secretsDeleteResp>(s, std::move(ok->Payload));
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

const ServiceRow secretsDeleteRow{.name = "secrets delete", .checks = kChecks, .call = deleteSecret};

}  // namespace qel::command
