#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "entry/startup.h"
#include "platform/os/env.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  platform::os::ProcessEnvironment env;
  qel::entry::Process process{
      .args = std::vector<std::string>(argv + 1, argv + argc),
      .env = env,
      .workDir = "",
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
  };
  const int status = qel::entry::Main(process);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' checks run at exit.
  return status;
#else
  // Every command's work is done, its files are closed and standard output is flushed by now.
  // What remains at exit is taking apart the libraries' state (the TLS library alone frees
  // thousands of entries) and the heap, which the system does at once: only what is still
  // buffered has to be written out.
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
#endif
}
