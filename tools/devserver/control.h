#pragma once

#include <string>

#include "devserver/faults.h"
#include "devserver/request_log.h"
#include "devserver/router.h"

namespace devserver {

// The control endpoints under /devserver/, guarded by the header "X-Devserver-Token":
//   GET/POST/DELETE /devserver/faults    list, add (rules JSON), clear the fault rules
//   GET/DELETE      /devserver/requests  the request log (bodies included), clear it
void AddControlRoutes(Router& router, Faults& faults, RequestLog& log, const std::string& token);

}  // namespace devserver
