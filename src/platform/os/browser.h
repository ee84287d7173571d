#pragma once

#include <string>

#include "platform/error.h"
#include "platform/os/env.h"

namespace platform::os {

// Opens a URL in the user's web browser.
class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // Starts the browser at url and returns without waiting for it; an error when none starts.
  virtual Error Open(const std::string& url) = 0;
};

// The desktop's browser: the program named by BROWSER when that is set and non-empty, else the
// first of xdg-open, x-www-browser and www-browser found on PATH. The program gets the URL as
// its only argument (no shell is involved), the environment given here, standard streams on
// /dev/null and a session of its own, so a terminal's Ctrl-C does not reach it; it is never
// waited for.
class SystemBrowser final : public BrowserOpener {
 public:
  explicit SystemBrowser(const Environment& env) : env_(env) {}
  Error Open(const std::string& url) override;

 private:
  const Environment& env_;
};

// The path of program: itself when it contains a "/", else the first executable regular file
// of that name in the directories of path (":"-separated; an empty entry means ".").
Result<std::string> LookPath(const std::string& program, const std::string& path);

}  // namespace platform::os
