/*
 * Provides two environments: one reads the live process environment through the C library, the
 * other searches its own list of NAME=value entries. Both find the home directory by the same
 * rule, a non-empty HOME first and an account home second, and fail with the same message.
 */
#include "platform/os/env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform::os {

namespace {

std::optional<std::string> lookupIn(const std::vector<std::string>& entries, std::string_view name) {
  // The last definition wins, as for a process environment built by appending.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::string_view e = *it;
    // The strict size test makes sure that e[name.size()] exists, and the "=" test keeps HOME from
    // matching "HOMEDIR=/x".
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=') {
      return std::string(e.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessEnvironment::Lookup(std::string_view name) const {
  // getenv needs a terminated string, which a string_view does not promise, hence the copy.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::vector<std::string> ProcessEnvironment::Entries() const {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

Result<std::string> ProcessEnvironment::HomeDir() const {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  struct passwd pw {};
  struct passwd* result = nullptr;
  std::vector<char> buf(16384);
  // getpwuid_r also returns 0 when the user has no entry and then leaves result null, so both are
  // tested. pw_dir points into buf and is copied out before buf goes away.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir && *result->pw_dir) {
    return std::string(result->pw_dir);
  }
  return Fail(NewError("$HOME is not defined and the account database has no home directory"));
}

void MapEnvironment::Set(std::string_view name, std::string_view value) {
  Unset(name);
  entries_.push_back(std::string(name) + "=" + std::string(value));
}

void MapEnvironment::Unset(std::string_view name) {
  // Removes duplicates as well: with "A=1" and "A=2", dropping just the last would bring the value
  // 1 back to light.
  std::erase_if(entries_, [&](const std::string& e) {
    return e.size() > name.size() && std::string_view(e).substr(0, name.size()) == name && e[name.size()] == '=';
  });
}

std::optional<std::string> MapEnvironment::Lookup(std::string_view name) const { return lookupIn(entries_, name); }

Result<std::string> MapEnvironment::HomeDir() const {
  if (auto home = Lookup("HOME"); home && !home->empty()) return *home;
  if (accountHome_) return *accountHome_;
  return Fail(NewError("$HOME is not defined and the account database has no home directory"));
}

}  // namespace platform::os
