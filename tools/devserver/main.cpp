#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devserver/command_line.h"
#include "devserver/server.h"

// qel-devserver: prints the environment for qel, a ready line, and serves until SIGINT/SIGTERM.
int main(int argc, char** argv) {
  auto cl = devserver::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl) {
    std::fprintf(stderr, "qel-devserver: %s\nRun qel-devserver --help for the flags.\n", cl.error().Text().c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(devserver::HelpText().c_str(), stdout);
    return 0;
  }
  // Blocked before any thread starts, so every thread inherits the mask and sigwait gets them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  devserver::Server server(std::move(cl->options));
  auto ports = server.Start();
  if (!ports) {
    std::fprintf(stderr, "qel-devserver: %s\n", ports.error().Text().c_str());
    return 1;
  }
  std::fputs(devserver::ShellExports(server.Environment()).c_str(), stdout);
  // A comment, so the whole output can be sourced as it is; scripts wait for this text.
  std::fputs("# qel-devserver ready\n", stdout);
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  std::fprintf(stderr, "qel-devserver: stopped on signal %d\n", received);
  return 0;
}
