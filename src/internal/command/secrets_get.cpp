// secrets get: one secret, its value masked or in plain text.
#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

// The same text for every secret, so the masked table shows nothing of the value, not even its
// length.
constexpr std::string_view kMask = "****************";

// Keeps the shown text apart from the record: value holds either the mask or the opened secret,
// and only Print uses it. It derives from Displayer directly because it carries these two extra
// members beside the answer.
class secretsGetResp final : public Displayer {
 public:
  secretsGetResp(std::shared_ptr<models::Secrets20221201GetAppSecretResponse> answer, bool plain, std::string text,
                 Screen screen)
      : payload(std::move(answer)), plaintext(plain), value(std::move(text)), ui(screen) {}

  // Writes the record alone, so the JSON form holds neither the mask nor the plain value,
  // whichever way the secret was fetched.
  platform::Error Payload(platform::json::Writer& w) const override {
    platform::openapi::WriteJSON(w, payload->Secret);
    return {};
  }
  void Print() const override {
    // In plain text the value is the whole output, with no name or table around it.
    if (plaintext) {
      ui.ui.Output(value);
      return;
    }
    const models::Secrets20221201Secret& secret = orEmpty(payload->Secret);
    ResultTable t = newTable(TableType::SecretValue, ui);
    t.AddRow(secret.Name, value, secret.LatestVersion, secret.CreatedAt);
    t.Print();
  }
  const platform::term::Ui& Ui() const override { return ui.ui; }

 private:
  std::shared_ptr<models::Secrets20221201GetAppSecretResponse> payload;
  bool plaintext;
  std::string value;
  Screen ui;
};

// The opened secret without its version, so that the printed record never holds the value.
std::shared_ptr<models::Secrets20221201GetAppSecretResponse> withoutValue(
    const models::Secrets20221201OpenSecret& open) {
  // The fields are copied one by one and Version is left behind. A field added to the printed
  // record must be copied here too, or it stays empty in the plain-text case.
  auto secret = std::make_shared<models::Secrets20221201Secret>();
  secret->Name = open.Name;
  secret->CreatedAt = open.CreatedAt;
  secret->CreatedBy = open.CreatedBy;
  secret->LatestVersion = open.LatestVersion;
  secret->SyncStatus = open.SyncStatus;
  auto answer = std::make_shared<models::Secrets20221201GetAppSecretResponse>();
  answer->Secret = std::move(secret);
  return answer;
}

Shown getSecret(const Service& s, const Target& t) {
  // The two cases use different service calls: OpenAppSecret is made only when plain text was
  // asked for, and otherwise the mask is put in place of a value.
  if (!t.plainText) {
    auto params = inApp<ss::GetAppSecretParams>(s);
    params.SecretName = t.name;
    auto ok = s.client.GetAppSecret(&params);
    if (!ok) return platform::Fail(ok.error());
    return std::make_unique<secretsGetResp>(std::move(ok->Payload), false, std::string(kMask), s.screen);
  }
  auto params = inApp<ss::OpenAppSecretParams>(s);
  params.SecretName = t.name;
  auto ok = s.client.OpenAppSecret(&params);
  if (!ok) return platform::Fail(ok.error());
  // This refers into the answer held by ok, or to the shared empty record when there is none, so
  // ok must live until the value and the record's fields have been copied out below.
  const models::Secrets20221201OpenSecret& open = orEmpty(ok->Payload->Secret);
  // Without a version record there is no value to show: the line stays empty.
  std::string value = open.Version ? open.Version->Value : std::string();
  return std::make_unique<secretsGetResp>(withoutValue(open), true, std::move(value), s.screen);
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

const ServiceRow secretsGetRow{.name = "secrets get", .checks = kChecks, .call = getSecret};

}  // namespace qel::command
