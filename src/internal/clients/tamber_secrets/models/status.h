#pragma once

#include <cstdint>
#include <string>

#include "internal/clients/tamber_secrets/models/model_ops.h"

// Kept apart from the resource manager's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.
namespace qel::clients::models {

// One detail of an error: of a Protocol Buffers Any value only the type URL is kept.
struct ProtobufAny {
  std::string AtType;  // "@type"

  static const platform::openapi::TableOps& Fields();
};

// The error body of every operation of the service.
struct RPCStatus {
  std::int32_t Code = 0;
  List<ProtobufAny> Details;
  std::string Message;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace qel::clients::models
