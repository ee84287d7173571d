/*
 * Turns the program's arguments into options, and prints the help, from one table of flags. Each
 * table row carries a setter, a small function that checks the text of a value and stores it in
 * one field of the options. The parser splits an argument into flag and value, looks up the row
 * and runs its setter, stopping at the first error; the help text walks the same rows, grouped by
 * section. A new flag therefore needs just a row whose section matches a listed heading.
 */
#include "devserver/command_line.h"

#include <charconv>
#include <functional>

#include "platform/strings.h"

namespace devserver {

namespace {

using platform::Fail;
using platform::NewError;

// Both bounds are inclusive. from_chars skips no blanks and takes no plus sign, and the end check
// refuses leftovers, so "80x", " 80", "+80" and "" all fail, as does a number too large for long
// long.
platform::Result<long long> number(const std::string& flag, const std::string& text, long long min, long long max) {
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < min || n > max) {
    return Fail(NewError("invalid value \"" + text + "\" for " + flag));
  }
  return n;
}

using Setter = std::function<platform::Error(Options&, const std::string& flag, const std::string& value)>;

// The row's bounds must fit T, because the cast happens after the range check and checks nothing
// itself.
template <class T>
Setter numberInto(T Options::*field, long long min, long long max) {
  // Captures by value, since the setter lives on in the table long after this call has returned.
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, min, max);
    if (!n) return n.error();
    o.*field = static_cast<T>(*n);
    return {};
  };
}

// Accepts any text, the empty string included; a repeated flag overwrites the earlier value.
Setter textInto(std::string Options::*field) {
  return [=](Options& o, const std::string&, const std::string& v) -> platform::Error {
    o.*field = v;
    return {};
  };
}

// Takes 1 second up to 365 days (31536000), so a lifetime of 0 is refused.
Setter secondsInto(std::chrono::seconds Options::*field) {
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, 1, 365LL * 24 * 3600);
    if (!n) return n.error();
    o.*field = std::chrono::seconds(*n);
    return {};
  };
}

// Needs its own factory because the field sits in the nested o.bulk, which a pointer to a member
// of Options cannot name. The row picks the minimum: no secrets at all is allowed, but a value
// size starts at 1.
Setter bulkInto(std::size_t BulkSeed::*field, long long min) {
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, min, 10'000'000);
    if (!n) return n.error();
    o.bulk.*field = static_cast<std::size_t>(*n);
    return {};
  };
}

Setter clientInto() {
  return [](Options& o, const std::string&, const std::string& v) -> platform::Error {
    auto c = ParseClient(v);
    if (!c) return c.error();
    // Appends where the other setters overwrite, which is what makes --client repeatable.
    o.clients.push_back(*c);
    return {};
  };
}

// The stored value is fixed by the row, not read from the command line: --no-auto-consent puts
// false into autoConsent.
Setter switchTo(bool Options::*field, bool value) {
  return [=](Options& o, const std::string&, const std::string&) -> platform::Error {
    o.*field = value;
    return {};
  };
}

// The pointer leads into the static table and so stays valid; null means an unknown flag.
const OptionInfo* find(std::string_view name) {
  for (const OptionInfo& option : OptionTable()) {
    // Without the empty check, an empty argument would match the first row that has no short name.
    if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  }
  return nullptr;
}

}  // namespace

// "web" gives a public client with an empty secret; "ci:abc:form-only" gives id ci, secret abc and
// no Basic. Since the colon separates, a secret cannot contain one: "ci:a:b" is refused because b
// is not a mode.
platform::Result<ClientConfig> ParseClient(const std::string& text) {
  auto parts = platform::Split(text, ":");
  ClientConfig c{parts[0], parts.size() > 1 ? parts[1] : "", true, true};
  if (c.id.empty() || parts.size() > 3)
    return Fail(NewError("invalid --client \"" + text + "\": use ID[:SECRET[:basic-only|form-only]]"));
  if (parts.size() == 3) {
    if (parts[2] == "basic-only") {
      // Each mode works by switching the other way off; both are on by default.
      c.allowForm = false;
    } else if (parts[2] == "form-only") {
      c.allowBasic = false;
    } else {
      return Fail(NewError("invalid --client mode \"" + parts[2] + "\": use basic-only or form-only"));
    }
  }
  return c;
}

// Each row lists section, name, short name, value name, help and setter. An empty value name makes
// the flag a switch that leaves the next argument alone. The defaults named in the help are only
// text, so they must be changed together with the fields of Options.
const std::vector<OptionInfo>& OptionTable() {
  // Built on the first call and then shared; the string views in it point at literals, which last
  // as long as the program.
  static const std::vector<OptionInfo> table{
      {"Listening", "--host", "", "ADDR", "address to listen on (default 127.0.0.1)", textInto(&Options::host)},
      {"Listening", "--auth-port", "", "N", "identity provider port, HTTPS (default 0: chosen by the system)",
       numberInto(&Options::authPort, 0, 65535)},
      {"Listening", "--api-port", "", "N", "API port (default 0: chosen by the system)",
       numberInto(&Options::apiPort, 0, 65535)},
      {"Listening", "--api-tls", "", "", "serve the API over TLS too (default plain HTTP; YRT_API_TLS=disabled)",
       switchTo(&Options::apiTls, true)},
      {"Listening", "--cert", "", "FILE", "serve this PEM certificate instead of generating one (with --key)",
       textInto(&Options::certFile)},
      {"Listening", "--key", "", "FILE", "the PEM private key of --cert", textInto(&Options::keyFile)},
      {"Listening", "--ca-out", "", "FILE",
       "write the generated authority's PEM here (default: a temporary file,\n"
       "removed at stop); clients trust it through SSL_CERT_FILE",
       textInto(&Options::caOut)},
      {"Listening", "--threads", "", "N", "worker threads per listener (default 16)",
       numberInto(&Options::workerThreads, 1, 1024)},
      {"Listening", "--max-body", "", "BYTES", "largest accepted request body (default 1048576)",
       numberInto(&Options::maxBodyBytes, 1024, 1LL << 30)},
      {"Listening", "--keep-alive", "", "SECS", "idle keep-alive connection time-out (default 2)",
       numberInto(&Options::keepAliveSeconds, 1, 3600)},
      {"Identity provider", "--client", "", "ID[:SECRET[:basic-only|form-only]]",
       "a client (repeatable); without SECRET a public client (browser login);\n"
       "basic-only/form-only refuse the other way of sending credentials.\n"
       "Without any --client, one client with a random secret is made and\n"
       "printed as QEL_DEVSERVER_CLIENT_ID/QEL_DEVSERVER_CLIENT_SECRET, and any\n"
       "client ID may log in.",
       clientInto()},
      {"Identity provider", "--token-lifetime", "", "SECS", "access token lifetime (default 3600)",
       secondsInto(&Options::tokenLifetime)},
      {"Identity provider", "--code-lifetime", "", "SECS", "authorization code lifetime (default 60)",
       secondsInto(&Options::codeLifetime)},
      {"Identity provider", "--no-auto-consent", "", "", "show an approval page instead of redirecting at once",
       switchTo(&Options::autoConsent, false)},
      {"Identity provider", "--audience", "", "AUD", "require this audience in token and authorization requests",
       textInto(&Options::audience)},
      {"Identity provider", "--user-name", "", "NAME", "the user a browser login logs in as (default \"Dev User\")",
       textInto(&Options::userName)},
      {"Identity provider", "--user-email", "", "EMAIL", "(default dev@example.com)", textInto(&Options::userEmail)},
      {"Data", "--seed", "", "FILE",
       "JSON seed: {\"organizations\":[{\"id\",\"name\",\"projects\":[{\"id\",\"name\",\n"
       "\"apps\":[{\"name\",\"secrets\":[{\"name\",\"value\"} or {\"name\",\"versions\":\n"
       "[\"v1\",\"v2\"]}]}]}]}]}; without it one organization and one project",
       textInto(&Options::seedFile)},
      {"Data", "--bulk-secrets", "", "N", "add N generated secrets to one app of the first project",
       bulkInto(&BulkSeed::secrets, 0)},
      {"Data", "--bulk-bytes", "", "M", "value size of the bulk secrets (default 40)",
       bulkInto(&BulkSeed::valueBytes, 1)},
      {"Data", "--bulk-app", "", "NAME", "app of the bulk secrets (default bulk)",
       [](Options& o, const std::string&, const std::string& v) -> platform::Error {
         // Written out by hand because the name lies in the nested bulk settings, beyond the reach
         // of textInto.
         o.bulk.app = v;
         return {};
       }},
      {"Data", "--state", "", "FILE",
       "load the state from FILE when it exists, and write it there\n"
       "atomically after every change (mode 0600: it holds secret values)",
       textInto(&Options::stateFile)},
      {"Data", "--page-size", "", "N", "default page size of the resource manager's lists (default 100)",
       numberInto(&Options::defaultPageSize, 1, 1000)},
      {"Diagnostics and faults", "--request-log", "", "FILE",
       "append one JSON line per request (credentials and bodies left out)", textInto(&Options::requestLogFile)},
      {"Diagnostics and faults", "--faults", "", "FILE", "fault rules (JSON) to load at start",
       textInto(&Options::faultsFile)},
      {"Other", "--help", "-h", "", "print this text and exit", nullptr},
  };
  return table;
}

// The order here is the order of the help. A title must equal the section text of its rows
// exactly, or those flags still parse but are missing from the help.
const std::vector<OptionSection>& OptionSections() {
  static const std::vector<OptionSection> sections{
      {"Listening", ""},
      {"Identity provider", ""},
      {"Data", ""},
      {"Diagnostics and faults",
       "Control endpoints, on both ports, need the header X-Devserver-Token with the printed\n"
       "QEL_DEVSERVER_CONTROL_TOKEN: GET/POST/DELETE /devserver/faults, GET/DELETE /devserver/requests.\n"
       "A rule: {\"method\":\"GET\",\"path\":\"/secrets/**/open\",\"status\":503,\"body\":{...},\n"
       "\"content_type\":\"application/json\",\"delay_ms\":200,\"action\":\"respond|close|truncate\",\n"
       "\"keep_bytes\":10,\"times\":1}; times 0 (the default) keeps the rule in force."},
      {"Other", ""},
  };
  return sections;
}

std::string_view Description() {
  return "A local YRT platform for tests, demos and CI pipelines: an HTTPS identity provider (OAuth2),\n"
         "the secrets service and the resource manager, on loopback. At start it prints shell lines\n"
         "(export NAME='value') that point qel at it, then the line \"# qel-devserver ready\", so\n"
         "the whole output can be sourced once that line is there. SIGINT or\n"
         "SIGTERM stops it.";
}

platform::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool hasValue = false;
    // Splits at the first '=' and only after "--", so "--client=ci:a=b" keeps "ci:a=b" as its
    // value.
    if (std::size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
      hasValue = true;
    }
    const OptionInfo* option = find(flag);
    // Quotes the argument as typed, with any "=value" part.
    if (option == nullptr) return Fail(NewError("unknown flag: " + args[i]));
    // Help does not end the parsing, so an unknown flag after --help is still an error.
    if (option->set == nullptr) {
      cl.help = true;
      continue;
    }
    // "--host=" counts as having a value, an empty one, and does not take the next argument.
    if (!option->value.empty() && !hasValue) {
      if (i + 1 >= args.size()) return Fail(NewError("flag needs a value: " + flag));
      // Takes the next argument whatever it looks like, even one that starts with "--", and moves
      // i past it.
      value = args[++i];
    }
    // An Error converts to true when it holds a failure; the setters return an empty one on
    // success.
    if (auto err = option->set(cl.options, flag, value)) return Fail(err);
  }
  // Checked after the loop so that the two flags may come in either order.
  if (cl.options.certFile.empty() != cl.options.keyFile.empty()) return Fail(NewError("--cert and --key go together"));
  return cl;
}

// Lays out flags on the left and help from column 26 on, both in table order within a section.
std::string HelpText() {
  constexpr std::size_t kColumn = 26;
  std::string out = "Usage: qel-devserver [flags]\n\n" + std::string(Description()) + "\n";
  for (const OptionSection& section : OptionSections()) {
    out += "\n" + std::string(section.title) + ":\n";
    for (const OptionInfo& option : OptionTable()) {
      if (option.section != section.title) continue;
      std::string left = "  " + std::string(option.name);
      if (!option.shortName.empty()) left += ", " + std::string(option.shortName);
      if (!option.value.empty()) left += " " + std::string(option.value);
      // At least two blanks must separate the columns. "  --host ADDR" is 13 long and gets 13
      // blanks; anything over 24, such as the --client line, stands alone and its help starts on
      // the next line.
      left += left.size() + 2 > kColumn ? "\n" + std::string(kColumn, ' ') : std::string(kColumn - left.size(), ' ');
      for (std::string_view line : platform::Split(option.help, "\n")) {
        out += left + std::string(line) + "\n";
        // From the second help line on, the left side is blank, which keeps the text in its
        // column.
        left = std::string(kColumn, ' ');
      }
    }
    for (std::string_view line : platform::Split(section.note, "\n")) {
      // An empty note would otherwise print a line of two blanks.
      if (!line.empty()) out += "  " + std::string(line) + "\n";
    }
  }
  return out;
}

}  // namespace devserver
