#pragma once

// Every record of the resource manager (API version 2019-12-10).
#include "platform/json/value.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/enums.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/iam.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/location.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/operation.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/organization.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/project.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/resource.h"

namespace sdk::resource_manager::models {

// The answers of ProjectService_SetName and ProjectService_SetDescription: any JSON value as
// received, numbers with their exact text.
using FreeForm = platform::json::Value;

}  // namespace sdk::resource_manager::models
