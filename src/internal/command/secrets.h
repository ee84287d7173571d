#pragma once

#include <deque>
#include <memory>
#include <string>

#include "internal/clients/tamber_secrets/models/models.h"
#include "internal/command/fmt.h"

namespace qel::command {

// The result of `secrets`: as JSON the list of the answer's secrets, as a table one row per
// secret in the service's order (name, latest version, creation time).
std::unique_ptr<Displayer> secretsListResult(
    std::shared_ptr<clients::models::Secrets20221201ListAppSecretsResponse> answer, const Screen& screen);

// The table of `secrets` made from secrets handed over one at a time as the answer is decoded:
// of each only its row's three values are kept, so a long list never stands whole in memory.
class SecretRows {
 public:
  // The list starts over (a new occurrence of it in the answer, or a new answer).
  void Clear() { rows_.clear(); }
  // The next secret of the list; null for a null element, which gives an empty row.
  void Add(const clients::models::Secrets20221201Secret* secret);
  // The result that prints the rows as a table; it has no JSON form.
  std::unique_ptr<Displayer> Result(const Screen& screen) &&;

 private:
  struct row {
    std::string name;
    std::string latestVersion;
    platform::openapi::DateTime createdAt;
  };
  class result;
  std::deque<row> rows_;
};

}  // namespace qel::command
