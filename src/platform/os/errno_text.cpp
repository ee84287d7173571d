/*
 * Takes strerror's text and lowers a leading ASCII capital: "Permission denied" becomes
 * "permission denied".
 */
#include "platform/os/errno_text.h"

#include <cstring>

namespace platform::os {

std::string ErrnoText(int code) {
  std::string reason = std::strerror(code);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

}  // namespace platform::os
