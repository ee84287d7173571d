#pragma once

#include <cstddef>
#include <string>

#include "platform/error.h"

namespace sdk::auth {

// n bytes from the system's secure random source as URL-safe base64 without padding (43
// characters for n = 32). Fails only when the random source does.
platform::Result<std::string> generateRandomString(std::size_t n);

}  // namespace sdk::auth
