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
  return qel::entry::Main(process);
}
