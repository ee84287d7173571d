#include "internal/command/fmt.h"

namespace qel::command {

std::string fmtErr(const platform::Error& err) { return "Error: " + err.Text(); }

}  // namespace qel::command
