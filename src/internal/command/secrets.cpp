// secrets: the secrets of an app.
#include "internal/command/secrets.h"

#include <fmt/format.h>

#include <optional>
#include <ostream>

#include "internal/command/errors.h"
#include "internal/command/export.h"
#include "internal/command/service_command.h"
#include "platform/strings.h"
#include "sdk/httpclient/operation/list_sink.h"

namespace qel::command {

namespace {

namespace models = clients::models;
namespace ss = clients::secret_service;

class secretsListResp final : public Resp<std::shared_ptr<models::Secrets20221201ListAppSecretsResponse>> {
 public:
  using Resp::Resp;
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Secrets); }
  void Print() const override {
    newTable(TableType::Secret, ui).PrintRows(orEmpty(payload->Secrets), [](const auto& item, auto&& add) {
      const models::Secrets20221201Secret& secret = orEmpty(item);
      add(secret.Name, secret.LatestVersion, secret.CreatedAt);
    });
  }
};

// The secrets with their values, for the export formats: one line per variable as run would
// set it, a name no variable can have left out with a warning.
class secretsExportResp final : public Resp<std::shared_ptr<models::Secrets20221201OpenAppSecretsResponse>> {
 public:
  secretsExportResp(std::shared_ptr<models::Secrets20221201OpenAppSecretsResponse> answer, Screen screen,
                    std::ostream& diagnostics)
      : Resp(std::move(answer), screen), diagnostics_(diagnostics) {}
  platform::Error Payload(platform::json::Writer& w) const override { return encode(w, payload->Secrets); }
  // Made for an export format only, so the human form is never asked for.
  void Print() const override {}
  bool PrintAs(std::string_view format) const override {
    const std::optional<ExportForm> form = exportFormNamed(format);
    if (!form) return false;
    const auto variables =
        keepLast(secretVariables(*payload), [](const SecretVariable& v) { return std::string_view(v.name); });
    std::string out;
    for (const SecretVariable& v : variables) {
      auto line = validVariableName(v.name) ? exportLine(*form, v) : std::nullopt;
      if (!line) {
        // Not through the UI, whose channels all write to standard output with the lines.
        diagnostics_ << fmt::format("The secret {} is left out: {}\n", v.name,
                                    validVariableName(v.name) ? "its value cannot be written in this format"
                                                              : "it is not a valid variable name");
        diagnostics_.flush();
        continue;
      }
      out += *line + "\n";
    }
    std::ostream& w = ui.ui.OutputWriter();
    w.write(out.data(), static_cast<std::streamsize>(out.size()));
    w.flush();
    return true;
  }

 private:
  std::ostream& diagnostics_;
};

Shown exportSecrets(const Service& s) {
  auto params = inApp<ss::OpenAppSecretsParams>(s);
  auto ok = s.client.OpenAppSecrets(&params);
  if (!ok) return platform::Fail(ok.error());
  if (!ok->Payload) ok->Payload = std::make_shared<models::Secrets20221201OpenAppSecretsResponse>();
  return std::make_unique<secretsExportResp>(std::move(ok->Payload), s.screen, s.diagnostics);
}

// The table's rows are kept as the answer arrives, not the answer or its records.
Shown listSecretRows(const Service& s) {
  SecretRows rows;
  sdk::httpclient::operation::ListSink<ss::ListAppSecretsOperation, models::Secrets20221201Secret> sink(
      "secrets", [&rows](bool) { rows.Clear(); },
      [&rows](const models::Secrets20221201Secret* secret) { rows.Add(secret); });
  auto params = inApp<ss::ListAppSecretsParams>(s);
  auto ok = s.client.ListAppSecrets(&params, nullptr, {sink.Option()});
  if (!ok) return platform::Fail(ok.error());
  if (!sink.Taken()) return secretsListResult(std::move(ok->Payload), s.screen);
  if (platform::Error err = sink.Finish()) return platform::Fail(err);
  return std::move(rows).Result(s.screen);
}

Shown listSecrets(const Service& s, const Target&) {
  const std::string format = platform::ToLower(s.config.OutputFormat);
  if (exportFormNamed(format)) return exportSecrets(s);
  // Every format but JSON prints the table (another one after a warning).
  if (format != "json") return listSecretRows(s);
  auto params = inApp<ss::ListAppSecretsParams>(s);
  auto ok = s.client.ListAppSecrets(&params);
  if (!ok) return platform::Fail(ok.error());
  return secretsListResult(std::move(ok->Payload), s.screen);
}

constexpr Check kChecks[] = {{Subject::AppName, Refused::Empty, &ErrorNoApplicationNameProvided}};

}  // namespace

std::unique_ptr<Displayer> secretsListResult(std::shared_ptr<models::Secrets20221201ListAppSecretsResponse> answer,
                                             const Screen& screen) {
  return std::make_unique<secretsListResp>(std::move(answer), screen);
}

void SecretRows::Add(const models::Secrets20221201Secret* secret) {
  static const models::Secrets20221201Secret none;
  const models::Secrets20221201Secret& one = secret ? *secret : none;
  rows_.push_back({one.Name, one.LatestVersion, one.CreatedAt});
}

class SecretRows::result final : public Resp<std::deque<SecretRows::row>> {
 public:
  using Resp::Resp;
  // The rows are made for the table alone: the JSON form is made from whole records.
  platform::Error Payload(platform::json::Writer&) const override {
    return platform::NewError("the rows of a secrets table have no JSON form");
  }
  void Print() const override {
    newTable(TableType::Secret, ui).PrintRows(payload, [](const row& r, auto&& add) {
      add(r.name, r.latestVersion, r.createdAt);
    });
  }
};

std::unique_ptr<Displayer> SecretRows::Result(const Screen& screen) && {
  return std::make_unique<result>(std::move(rows_), screen);
}

const ServiceRow secretsRow{.name = "secrets", .checks = kChecks, .call = listSecrets};

}  // namespace qel::command
