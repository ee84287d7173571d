#pragma once

#include "devserver/service_common.h"

namespace devserver {

// The resource manager, API version 2019-12-10: organizations and projects can be listed (with
// page tokens; projects filtered by scope) and fetched; its other operations answer 501.
void AddResourceManagerRoutes(Router& router, const ApiContext& api);

}  // namespace devserver
