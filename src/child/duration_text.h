#pragma once

#include <chrono>
#include <string>

namespace qel::child {

// A duration as text: "1m30s", "2h0m0s", "1.5s", "250ms", "0s".
std::string DurationText(std::chrono::nanoseconds d);

}  // namespace qel::child
