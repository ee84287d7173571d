/*
 * Runs any app or secret command from its row. The arguments become a Target, which is validated
 * and may then get its value from standard input; the row's call turns it into a result, and
 * displayOutput shows that in the configured format. A failure at any step ends the run, so later
 * steps can rely on the earlier ones. The command keeps a reference to its row, not a copy, so the
 * row must outlive it.
 */
#include "internal/command/service_command.h"

#include <algorithm>
#include <array>

#include "internal/command/fmt.h"
#include "platform/strings.h"
#include "platform/term/terminal.h"

namespace qel::command {

namespace {

// Each kind refuses just what it names: Empty lets "-" through, and Dash lets an empty text
// through.
bool refuses(Refused refused, std::string_view text) {
  switch (refused) {
    case Refused::Empty:
      return text.empty();
    case Refused::EmptyOrDash:
      return text.empty() || text == "-";
    case Refused::Dash:
      break;
  }
  return text == "-";
}

}  // namespace

// Only the first "=" splits, so "KEY=a=b" gives "KEY" and "a=b". "KEY" and "KEY=" give the same
// pair, which is why valueOnInput looks at the argument itself.
std::pair<std::string, std::string> splitNameVal(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return {std::string(arg), std::string()};
  return {std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
}

platform::Result<std::string> readInputValue(std::istream& in) {
  // One byte more than the limit: if all 1048577 bytes are filled, the input is too large, and the
  // rest need not be read. A final line end counts towards the limit.
  std::string value(kMaxInputValue + 1, '\0');
  in.read(value.data(), static_cast<std::streamsize>(value.size()));
  // A short input ends the read with the stream's fail state set, which is normal here; gcount
  // tells how much arrived.
  value.resize(static_cast<std::size_t>(in.gcount()));
  if (value.size() > kMaxInputValue) {
    return platform::Fail(platform::NewError("the secret value on standard input is larger than 1 MiB"));
  }
  if (!platform::ValidUtf8(value)) {
    return platform::Fail(platform::NewError("the secret value on standard input is not valid UTF-8"));
  }
  // The longer ending is tested first, or "\r" would be left on the value. Just one line end goes:
  // "a\n\n" becomes "a\n".
  if (value.ends_with("\r\n")) {
    value.resize(value.size() - 2);
  } else if (value.ends_with('\n')) {
    value.pop_back();
  }
  return value;
}

Target ServiceCommand::target(const std::vector<std::string>& args) const {
  Target t{.description = flags_.description, .plainText = flags_.plaintext};
  // Two arguments are taken as they stand, so an "=" in the first stays part of the name.
  if (args.size() == 2) {
    t.name = args[0];
    t.value = args[1];
  } else if (args.size() == 1 && entry().pattern.positional == Positional::OneOrTwo) {
    std::tie(t.name, t.value) = splitNameVal(args[0]);
  } else if (args.size() == 1) {
    t.name = args[0];
  }
  return t;
}

platform::Error ServiceCommand::validate(const Target& t) const {
  if (platform::Error err = settings().validateConfiguration()) return err;
  for (const Check& check : row_.checks) {
    const std::string_view text = check.subject == Subject::Name      ? std::string_view(t.name)
                                  : check.subject == Subject::AppName ? std::string_view(settings().ApplicationName)
                                                                      : std::string_view(t.description);
    if (refuses(check.refused, text)) return *check.err;
  }
  return {};
}

bool ServiceCommand::valueOnInput(const std::vector<std::string>& args) const {
  // "KEY=" asks for an empty value and so never reads the input; a terminal is left out because
  // the read would wait for someone to type.
  return row_.valueFromInput && args.size() == 1 && args[0].find('=') == std::string::npos &&
         !platform::term::IsTerminal(ui().Reader());
}

int ServiceCommand::realRun(const std::vector<std::string>& args) {
  Target t = target(args);
  if (platform::Error err = validate(t)) {
    ui().Error(row_.validationPrefix.empty() ? fmtErr(err) : std::string(row_.validationPrefix) + err.Text());
    return 1;
  }
  // Read only once the command is known to go ahead, so that a refused command leaves its
  // input alone.
  if (valueOnInput(args)) {
    auto value = readInputValue(ui().Reader());
    if (!value) return fail(value.error());
    t.value = std::move(*value);
  }
  const Service service{*shared_.secretsClient, settings(),
                        Screen{ui(), platform::term::ColoursFor(*shared_.env, ui().OutputWriter())},
                        *shared_.flagOutput};
  Shown result = row_.call(service, t);
  if (!result) {
    if (!row_.failureInfo.empty()) ui().Info(row_.failureInfo);
    return fail(result.error());
  }
  // A successful call must hold a displayer, since the pointer inside the result is dereferenced
  // without a test.
  return displayOutput(settings().OutputFormat, **result);
}

const ServiceRow* ServiceRowFor(std::string_view name) {
  // A new command needs its row here and the size raised with it: a spare slot would be null, and
  // the search dereferences every entry it passes.
  static constexpr std::array<const ServiceRow*, 11> kRows = {
      &appsRow,       &appsGetRow,       &appsCreateRow,    &appsDeleteRow,    &appsUpdateRow,     &secretsRow,
      &secretsGetRow, &secretsCreateRow, &secretsUpdateRow, &secretsDeleteRow, &secretsVersionsRow};
  auto it = std::find_if(kRows.begin(), kRows.end(), [name](const ServiceRow* row) { return row->name == name; });
  return it == kRows.end() ? nullptr : *it;
}

}  // namespace qel::command
