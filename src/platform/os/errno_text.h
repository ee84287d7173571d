#pragma once

#include <string>

namespace platform::os {

// The system's message for an errno value, lower-cased at its start so that it reads like the
// rest of an error chain ("address already in use").
std::string ErrnoText(int code);

}  // namespace platform::os
