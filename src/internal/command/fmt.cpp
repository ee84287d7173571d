#include "internal/command/fmt.h"

namespace qel::command {

std::string fmtErr(const platform::Error& err) {
  if (const payloader* answer = clients::secret_service::StatusError(err)) {
    const auto& status = answer->GetPayload();
    return "Error: " + (status ? status->Message : std::string());
  }
  return "Error: " + err.Text();
}

}  // namespace qel::command
