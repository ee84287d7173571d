#include "devserver/command_line.h"

#include <charconv>
#include <functional>
#include <map>

#include "platform/strings.h"

namespace devserver {

namespace {

using platform::Fail;
using platform::NewError;

platform::Result<long long> number(const std::string& flag, const std::string& text, long long min, long long max) {
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < min || n > max) {
    return Fail(NewError("invalid value \"" + text + "\" for " + flag));
  }
  return n;
}

using Setter = std::function<platform::Error(Options&, const std::string& flag, const std::string& value)>;

template <class T>
Setter numberInto(T Options::*field, long long min, long long max) {
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, min, max);
    if (!n) return n.error();
    o.*field = static_cast<T>(*n);
    return {};
  };
}

Setter textInto(std::string Options::*field) {
  return [=](Options& o, const std::string&, const std::string& v) -> platform::Error {
    o.*field = v;
    return {};
  };
}

Setter secondsInto(std::chrono::seconds Options::*field) {
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, 1, 365LL * 24 * 3600);
    if (!n) return n.error();
    o.*field = std::chrono::seconds(*n);
    return {};
  };
}

Setter bulkInto(std::size_t BulkSeed::*field, long long min) {
  return [=](Options& o, const std::string& flag, const std::string& v) -> platform::Error {
    auto n = number(flag, v, min, 10'000'000);
    if (!n) return n.error();
    o.bulk.*field = static_cast<std::size_t>(*n);
    return {};
  };
}

const std::map<std::string, Setter>& valueFlags() {
  static const std::map<std::string, Setter> flags{
      {"--host", textInto(&Options::host)},
      {"--auth-port", numberInto(&Options::authPort, 0, 65535)},
      {"--api-port", numberInto(&Options::apiPort, 0, 65535)},
      {"--cert", textInto(&Options::certFile)},
      {"--key", textInto(&Options::keyFile)},
      {"--ca-out", textInto(&Options::caOut)},
      {"--client",
       [](Options& o, const std::string&, const std::string& v) -> platform::Error {
         auto c = ParseClient(v);
         if (!c) return c.error();
         o.clients.push_back(*c);
         return {};
       }},
      {"--token-lifetime", secondsInto(&Options::tokenLifetime)},
      {"--code-lifetime", secondsInto(&Options::codeLifetime)},
      {"--audience", textInto(&Options::audience)},
      {"--user-name", textInto(&Options::userName)},
      {"--user-email", textInto(&Options::userEmail)},
      {"--seed", textInto(&Options::seedFile)},
      {"--bulk-secrets", bulkInto(&BulkSeed::secrets, 0)},
      {"--bulk-bytes", bulkInto(&BulkSeed::valueBytes, 1)},
      {"--bulk-app",
       [](Options& o, const std::string&, const std::string& v) -> platform::Error {
         o.bulk.app = v;
         return {};
       }},
      {"--state", textInto(&Options::stateFile)},
      {"--request-log", textInto(&Options::requestLogFile)},
      {"--faults", textInto(&Options::faultsFile)},
      {"--max-body", numberInto(&Options::maxBodyBytes, 1024, 1LL << 30)},
      {"--threads", numberInto(&Options::workerThreads, 1, 1024)},
      {"--keep-alive", numberInto(&Options::keepAliveSeconds, 1, 3600)},
      {"--page-size", numberInto(&Options::defaultPageSize, 1, 1000)},
  };
  return flags;
}

}  // namespace

platform::Result<ClientConfig> ParseClient(const std::string& text) {
  auto parts = platform::Split(text, ":");
  ClientConfig c{parts[0], parts.size() > 1 ? parts[1] : "", true, true};
  if (c.id.empty() || parts.size() > 3)
    return Fail(NewError("invalid --client \"" + text + "\": use ID[:SECRET[:basic-only|form-only]]"));
  if (parts.size() == 3) {
    if (parts[2] == "basic-only") {
      c.allowForm = false;
    } else if (parts[2] == "form-only") {
      c.allowBasic = false;
    } else {
      return Fail(NewError("invalid --client mode \"" + parts[2] + "\": use basic-only or form-only"));
    }
  }
  return c;
}

platform::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool hasValue = false;
    if (std::size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
      hasValue = true;
    }
    if (flag == "--help" || flag == "-h") {
      cl.help = true;
    } else if (flag == "--api-tls") {
      cl.options.apiTls = true;
    } else if (flag == "--no-auto-consent") {
      cl.options.autoConsent = false;
    } else if (auto it = valueFlags().find(flag); it != valueFlags().end()) {
      if (!hasValue) {
        if (i + 1 >= args.size()) return Fail(NewError("flag needs a value: " + flag));
        value = args[++i];
      }
      if (auto err = it->second(cl.options, flag, value)) return Fail(err);
    } else {
      return Fail(NewError("unknown flag: " + args[i]));
    }
  }
  if (cl.options.certFile.empty() != cl.options.keyFile.empty()) return Fail(NewError("--cert and --key go together"));
  return cl;
}

std::string HelpText() {
  return R"(Usage: qel-devserver [flags]

A local YRT platform for tests, demos and CI pipelines: an HTTPS identity provider (OAuth2),
the secrets service and the resource manager, on loopback. At start it prints shell lines
(export NAME='value') that point qel at it, then the line "# qel-devserver ready", so
the whole output can be sourced once that line is there. SIGINT or
SIGTERM stops it.

Listening:
  --host ADDR             address to listen on (default 127.0.0.1)
  --auth-port N           identity provider port, HTTPS (default 0: chosen by the system)
  --api-port N            API port (default 0: chosen by the system)
  --api-tls               serve the API over TLS too (default plain HTTP; YRT_API_TLS=disabled)
  --cert FILE --key FILE  serve this PEM certificate and key instead of generating them
  --ca-out FILE           write the generated authority's PEM here (default: a temporary file,
                          removed at stop); clients trust it through SSL_CERT_FILE
  --threads N             worker threads per listener (default 16)
  --max-body BYTES        largest accepted request body (default 1048576)
  --keep-alive SECS       idle keep-alive connection time-out (default 2)

Identity provider:
  --client ID[:SECRET[:basic-only|form-only]]
                          a client (repeatable); without SECRET a public client (browser login);
                          basic-only/form-only refuse the other way of sending credentials.
                          Without any --client, one client with a random secret is made and
                          printed as QEL_DEVSERVER_CLIENT_ID/QEL_DEVSERVER_CLIENT_SECRET, and any
                          client ID may log in.
  --token-lifetime SECS   access token lifetime (default 3600)
  --code-lifetime SECS    authorization code lifetime (default 60)
  --no-auto-consent       show an approval page instead of redirecting at once
  --audience AUD          require this audience in token and authorization requests
  --user-name NAME        the user a browser login logs in as (default "Dev User")
  --user-email EMAIL      (default dev@example.com)

Data:
  --seed FILE             JSON seed: {"organizations":[{"id","name","projects":[{"id","name",
                          "apps":[{"name","secrets":[{"name","value"} or {"name","versions":
                          ["v1","v2"]}]}]}]}]}; without it one organization and one project
  --bulk-secrets N        add N generated secrets to one app of the first project
  --bulk-bytes M          value size of the bulk secrets (default 40)
  --bulk-app NAME         app of the bulk secrets (default bulk)
  --state FILE            load the state from FILE when it exists, and write it there
                          atomically after every change (mode 0600: it holds secret values)
  --page-size N           default page size of the resource manager's lists (default 100)

Diagnostics and faults:
  --request-log FILE      append one JSON line per request (credentials and bodies left out)
  --faults FILE           fault rules (JSON) to load at start
  Control endpoints, on both ports, need the header X-Devserver-Token with the printed
  QEL_DEVSERVER_CONTROL_TOKEN: GET/POST/DELETE /devserver/faults, GET/DELETE /devserver/requests.
  A rule: {"method":"GET","path":"/secrets/**/open","status":503,"body":{...},
  "content_type":"application/json","delay_ms":200,"action":"respond|close|truncate",
  "keep_bytes":10,"times":1}; times 0 (the default) keeps the rule in force.
)";
}

}  // namespace devserver
