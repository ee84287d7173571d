#pragma once

// Every record of the secrets service (API version 2022-12-01).
#include "internal/clients/tamber_secrets/models/app.h"
#include "internal/clients/tamber_secrets/models/location.h"
#include "internal/clients/tamber_secrets/models/responses.h"
#include "internal/clients/tamber_secrets/models/secret.h"
#include "internal/clients/tamber_secrets/models/status.h"
#include "internal/clients/tamber_secrets/models/sync_integration.h"
