#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/command/command.h"
#include "internal/command/fmt.h"
#include "platform/json/value.h"
#include "platform/openapi/model.h"

// The app and secret commands: one mechanism, and one row per command (in the command's own
// file) with its checks and its service call.
namespace qel::command {

// What an app or secret command works on: its positional arguments and its own flags.
struct Target {
  std::string name = {};         // the app or secret name
  std::string value = {};        // the secret value (create, update)
  std::string description = {};  // the "description" flag
  bool plainText = false;        // the "plaintext" switch
};

// What a command's service call works with.
struct Service {
  clients::secret_service::ClientService& client;
  const Config& config;
  Screen screen;
  // Standard error, for warnings that must stay out of output meant for another program.
  std::ostream& diagnostics;
};

// One of a command's own checks after validateConfiguration: the text it looks at, the values
// it refuses and the error it then gives.
enum class Subject { Name, AppName, Description };
enum class Refused { Empty, EmptyOrDash, Dash };
struct Check {
  Subject subject;
  Refused refused;
  const platform::Error* err;
};

using Shown = platform::Result<std::unique_ptr<Displayer>>;

struct ServiceRow {
  std::string_view name;
  std::span<const Check> checks;  // in order; the first failure ends validation
  Shown (*call)(const Service& service, const Target& target);
  // What a validation failure is printed with; empty: fmtErr.
  std::string_view validationPrefix = {};
  // Printed through the info channel before the error of a failed call; empty: nothing.
  std::string_view failureInfo = {};
  // With one argument that has no "=", the value is what standard input holds when that is
  // not a terminal (create, update).
  bool valueFromInput = false;
};

// Parses and merges as the entry says, then: validateConfiguration and the row's checks,
// the row's call (a failure printed through fmtErr), and the result through displayOutput
// with the settings record's output format.
class ServiceCommand final : public PatternCommand {
 public:
  ServiceCommand(Shared shared, const CommandEntry& entry, const ServiceRow& row)
      : PatternCommand(std::move(shared), entry), row_(row) {}

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  Target target(const std::vector<std::string>& args) const;
  platform::Error validate(const Target& target) const;
  // Whether the value is to be read from standard input.
  bool valueOnInput(const std::vector<std::string>& args) const;

  const ServiceRow& row_;
};

// The row of the named app or secret command, or null.
const ServiceRow* ServiceRowFor(std::string_view name);

// Name and value of a "name=value" argument: the text before the first "=" and everything
// after it; without "=" the whole argument and an empty value.
std::pair<std::string, std::string> splitNameVal(std::string_view arg);

// The largest secret value read from standard input.
inline constexpr std::size_t kMaxInputValue = std::size_t{1} << 20;

// A secret value as standard input holds it, read to its end, without one final line end
// ("\n" or "\r\n"). Fails when the input is larger than kMaxInputValue or not UTF-8.
platform::Result<std::string> readInputValue(std::istream& in);

// Parameters with the organization and project of the settings record and the default
// time-out; inApp adds the settings record's app name.
template <class P>
P located(const Service& service) {
  P params;
  params.LocationOrganizationID = service.config.OrganizationID;
  params.LocationProjectID = service.config.ProjectID;
  return params;
}
template <class P>
P inApp(const Service& service) {
  P params = located<P>(service);
  params.AppName = service.config.ApplicationName;
  return params;
}

// The record p points to, or an empty one: answers may lack the records they refer to.
template <class T>
const T& orEmpty(const std::shared_ptr<T>& p) {
  if (p) return *p;
  static const T empty{};
  return empty;
}
// The items of a list, or none: answers may lack their lists.
template <class T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// A result record: the decoded answer and the screen of the command that made it.
template <class P>
class Resp : public Displayer {
 public:
  Resp(P answer, Screen screen) : payload(std::move(answer)), ui(screen) {}
  const platform::term::Ui& Ui() const override { return ui.ui; }

 protected:
  // Writes value as JSON: a record, list or reference through its field table, a free-form
  // value as it was received.
  template <class T>
  static platform::Error encode(platform::json::Writer& w, const T& value) {
    if constexpr (std::is_same_v<T, platform::json::Value>) {
      platform::json::WriteValue(w, value);
    } else {
      platform::openapi::WriteJSON(w, value);
    }
    return {};
  }
  // The message line through the output channel.
  void say(std::string_view message) const { ui.ui.Output(message); }

  P payload;
  Screen ui;
};

// A result of type R made from an answer's payload.
template <class R, class P>
Shown shown(const Service& service, P payload) {
  return std::make_unique<R>(std::move(payload), service.screen);
}

// The rows, one per command file.
extern const ServiceRow appsRow;
extern const ServiceRow appsGetRow;
extern const ServiceRow appsCreateRow;
extern const ServiceRow appsDeleteRow;
extern const ServiceRow appsUpdateRow;
extern const ServiceRow secretsRow;
extern const ServiceRow secretsGetRow;
extern const ServiceRow secretsCreateRow;
extern const ServiceRow secretsUpdateRow;
extern const ServiceRow secretsDeleteRow;
extern const ServiceRow secretsVersionsRow;

}  // namespace qel::command
