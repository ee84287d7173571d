#pragma once

#include <string>

#include "platform/error.h"

namespace qel::command {

// The text shown for an error: "Error: " and, for an error that carries a service status
// body, that body's message, else the error's own text.
std::string fmtErr(const platform::Error& err);

}  // namespace qel::command
