#pragma once

#include <memory>

#include "internal/clients/tamber_secrets/models/models.h"
#include "internal/command/fmt.h"

namespace qel::command {

// The result of `secrets`: as JSON the list of the answer's secrets, as a table one row per
// secret in the service's order (name, latest version, creation time).
std::unique_ptr<Displayer> secretsListResult(
    std::shared_ptr<clients::models::Secrets20221201ListAppSecretsResponse> answer, const Screen& screen);

}  // namespace qel::command
