#pragma once

#include <cstdint>
#include <string>

#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

namespace sdk::resource_manager::models {

// One detail of an error: of a Protocol Buffers Any value only the type URL is kept.
struct ProtobufAny {
  std::string AtType;  // "@type"

  static const platform::openapi::TableOps& Fields();
};

// The error body of this service; the same shape as the secrets service's, a type of its own on
// purpose: each service's records follow that service's own API version.
struct RPCStatus {
  std::int32_t Code = 0;
  List<ProtobufAny> Details;
  std::string Message;

  static const platform::openapi::TableOps& Fields();
};

// Paging tokens of a list answer.
struct CommonPaginationResponse {
  std::string NextPageToken;
  std::string PreviousPageToken;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
