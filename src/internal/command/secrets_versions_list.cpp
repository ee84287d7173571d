// secrets versions: the versions of a secret.
#include <algorithm>
#include <span>

#include "internal/command/errors.h"
#include "internal/command/service_command.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsVersionListResp final
    : public Resp<std::shared_ptr<models::Secrets20221201ListAppSecretVersionsResponse>> {
 public:
  using Resp::Resp;
  // The whole list; only the table is cut to displayVersions.
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Versions); }
  void Print() const override {
    // orEmpty returns a reference to the answer's own list or to a static empty one, so the span
    // stays valid while the rows are printed.
    const std::span versions(orEmpty(payload->Versions));
    // first must not be asked for more items than there are, hence the minimum: if displayVersions
    // were 10, a list of 3 would give 3 rows and a list of 25 its first 10, in the answer's order.
    const auto shown = versions.first(std::min(versions.size(), displayVersions));
    newTable(TableType::Version, ui).PrintRows(shown, [](const auto& item, auto&& add) {
      // A null element gives a row of empty values, and a version without a creator gets an empty
      // name.
      const models::Secrets20221201SecretVersion& version = orEmpty(item);
      add(version.Version, version.CreatedAt, orEmpty(version.CreatedBy).Name);
    });
  }
};

Shown listVersions(const Service& s, const Target& t) {
  auto params = inApp<ss::ListAppSecretVersionsParams>(s);
  params.SecretName = t.name;
  auto ok = s.client.ListAppSecretVersions(&params);
  if (!ok) return platform::Fail(ok.error());
  return shown<secretsVersionListResp>(s, std::move(ok->Payload));
}

// The order decides which error is seen: with both names missing, only the one about the app is
// reported.
constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided},
                             {Subject::Name, Refused::EmptyOrDash, &ErrorNoSecretsProvided}};

}  // namespace

const ServiceRow secretsVersionsRow{
    .name = "secrets versions", .checks = kChecks, .call = listVersions, .validationPrefix = "ERROR: "};

}  // namespace qel::command
