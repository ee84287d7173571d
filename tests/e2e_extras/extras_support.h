#pragma once

#include <string>
#include <vector>

#include "support/logged_in_sandbox.h"

namespace qel::testing {

// The app "web" with secrets whose names no variable can have and two that differ only in
// case (the service lists them sorted by name, so api_key comes after API_KEY); "empty" has none.
inline const char* kExtrasSeed = R"({"organizations":[{"id":"org-x","name":"acme","projects":[{"id":"proj-x",
  "name":"site","apps":[{"name":"web","secrets":[{"name":"API_KEY","value":"upper"},{"name":"api_key",
  "value":"lower"},{"name":"db.url","value":"hidden-dot"},{"name":"my-key","value":"hidden-dash"}]},
  {"name":"empty","secrets":[]}]}]}]})";

// A secret name and a value that is hard to carry: what is piped in, and what is stored.
struct HardValue {
  std::string name;
  std::string input;
  std::string stored;
};

inline const std::vector<HardValue>& HardValues() {
  static const std::vector<HardValue> values{
      {"spaces", "  a value  with spaces \n", "  a value  with spaces "},
      {"equals", "k=v==w=\n", "k=v==w="},
      {"quotes", "it's \"double\" and 'single' ''\n", "it's \"double\" and 'single' ''"},
      {"pem",
       "-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASCAT8wggE7AgEAAkEA0Z3VS5JJcds3xfn/\n"
       "ygWyF8PbnGy0AHB7MhgHcWpYJ4BnrA+/wSa3+0w==\n-----END PRIVATE KEY-----\n",
       "-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASCAT8wggE7AgEAAkEA0Z3VS5JJcds3xfn/\n"
       "ygWyF8PbnGy0AHB7MhgHcWpYJ4BnrA+/wSa3+0w==\n-----END PRIVATE KEY-----"},
      {"unicode", "grüße, 東京, 🚀\n", "grüße, 東京, 🚀"},
      {"dollar", "$HOME $(id) `id` $1 $$ $", "$HOME $(id) `id` $1 $$ $"},
      {"backslash", "C:\\temp\\n \\\\ \\' \\\" end\r\n", "C:\\temp\\n \\\\ \\' \\\" end"},
      {"crlf", "one\r\ntwo\r\n\r\n", "one\r\ntwo\r\n"},
      {"lines", "first\n\n", "first\n"},
      {"hash", "# not a comment #x", "# not a comment #x"},
  };
  return values;
}

}  // namespace qel::testing
