#pragma once

#include "platform/openapi/model.h"

// The operations every record of this service offers (Validate, ContextValidate,
// MarshalBinary, UnmarshalBinary and the JSON helpers), found by argument-dependent lookup or
// as models::Validate(record).
// Kept apart from the resource manager's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.
namespace qel::clients::models {

using platform::openapi::ContextValidate;
using platform::openapi::Decode;
using platform::openapi::DecodeInto;
using platform::openapi::List;
using platform::openapi::MarshalBinary;
using platform::openapi::StringList;
using platform::openapi::ToJSON;
using platform::openapi::UnmarshalBinary;
using platform::openapi::Validate;

}  // namespace qel::clients::models
