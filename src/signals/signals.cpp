/*
 * Keeps one table of signal names and numbers and derives both lists from it, so a new entry in
 * the table reaches all three. Every object is a function-local static, built on the first call
 * and then shared by reference.
 */
#include "signals/signals.h"

#include <csignal>

namespace qel::signals {

const std::map<std::string, int>& SignalLookup() {
  static const std::map<std::string, int> table = {
      {"SIGABRT", SIGABRT}, {"SIGALRM", SIGALRM}, {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},   {"SIGHUP", SIGHUP},
      {"SIGILL", SIGILL},   {"SIGINT", SIGINT},   {"SIGKILL", SIGKILL}, {"SIGPIPE", SIGPIPE}, {"SIGQUIT", SIGQUIT},
      {"SIGSEGV", SIGSEGV}, {"SIGTERM", SIGTERM}, {"SIGTRAP", SIGTRAP}, {"SIGNULL", SIGNULL},
  };
  return table;
}

const std::vector<std::string>& ValidSignals() {
  // The map keeps its keys in ascending order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, signo] : SignalLookup()) out.push_back(name);
    return out;
  }();
  return names;
}

const std::vector<int>& MonitoredSignals() {
  static const std::vector<int> all = [] {
    std::vector<int> out;
    // Numbers follow the order of their names, so both lists match index by index.
    for (const auto& [name, signo] : SignalLookup()) out.push_back(signo);
    return out;
  }();
  return all;
}

}  // namespace qel::signals
