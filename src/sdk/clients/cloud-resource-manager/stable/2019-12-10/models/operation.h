/*
 * Holds the record of a long-running operation and the project deletion answer that wraps it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/openapi/date_time.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/enums.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/location.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

namespace sdk::resource_manager::models {

// A long-running operation of the service.
struct CloudoperationOperation {
  platform::openapi::DateTime CreatedAt;
  // Starts null, as do the other pointers here, so an operation without an error can be told from
  // one with an empty error.
  std::shared_ptr<RPCStatus> Error;
  std::string ID;
  std::shared_ptr<LocationLink> Link;
  std::shared_ptr<CloudlocationLocation> Location;
  // Of the result just the type URL is kept, since ProtobufAny has no other member.
  std::shared_ptr<ProtobufAny> Response;
  // Null if no state is set; the enumeration has no "UNKNOWN" value.
  std::shared_ptr<OperationState> State;
  platform::openapi::DateTime UpdatedAt;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectDeleteResponse {
  std::shared_ptr<CloudoperationOperation> Operation;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
