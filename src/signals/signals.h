#pragma once

#include <map>
#include <string>
#include <vector>

namespace qel::signals {

// The null signal: sending it checks that the receiver exists and delivers nothing.
inline constexpr int SIGNULL = 0;

// Signal names to signal numbers.
const std::map<std::string, int>& SignalLookup();

// The names of SignalLookup in ascending order.
const std::vector<std::string>& ValidSignals();

// The signals of SignalLookup.
const std::vector<int>& MonitoredSignals();

}  // namespace qel::signals
