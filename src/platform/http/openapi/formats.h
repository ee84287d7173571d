#pragma once

#include "platform/openapi/formats.h"

namespace platform::http::openapi {

// The runtime hands readers and writers the one format registry of the records' validation.
using Formats = ::platform::openapi::Formats;

}  // namespace platform::http::openapi
