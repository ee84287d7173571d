/*
 * Covers the devserver's command line from flag parsing to the running program. The first tests
 * call the parser and the shell quoting directly. The last one starts the real binary, reads the
 * exports it prints up to the ready line, uses the printed port and the written CA file to request
 * a token over TLS, and finally stops it with SIGTERM.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include "devserver/command_line.h"
#include "devserver/crypto.h"
#include "devserver/server.h"
#include "support/process.h"

namespace devserver::testing {
namespace {

using qel::testing::TempDir;

TEST(CommandLine, ParsesFlagsIntoOptions) {
  // Flags take their value either as the next argument or after "=", and --client may be repeated,
  // adding a client each time. "a:s" allows both ways of authenticating, "form-only" turns off
  // Basic, and "pub" without a colon has an empty secret.
  auto cl =
      ParseCommandLine({"--api-port=0", "--auth-port", "9443", "--api-tls", "--client", "a:s", "--client=b:t:form-only",
                        "--client", "pub", "--token-lifetime", "5", "--no-auto-consent", "--bulk-secrets", "10000",
                        "--bulk-bytes=40", "--state", "s.json", "--request-log", "r.jsonl"});
  ASSERT_TRUE(cl) << cl.error().Text();
  const Options& o = cl->options;
  EXPECT_EQ(o.authPort, 9443);
  EXPECT_TRUE(o.apiTls);
  ASSERT_EQ(o.clients.size(), 3u);
  EXPECT_TRUE(o.clients[0].allowBasic && o.clients[0].allowForm);
  EXPECT_EQ(o.clients[1].secret, "t");
  EXPECT_FALSE(o.clients[1].allowBasic);
  EXPECT_EQ(o.clients[2].secret, "");
  EXPECT_EQ(o.tokenLifetime, std::chrono::seconds(5));
  EXPECT_FALSE(o.autoConsent);
  EXPECT_EQ(o.bulk.secrets, 10000u);
  EXPECT_EQ(o.stateFile, "s.json");
  EXPECT_EQ(o.requestLogFile, "r.jsonl");
}

TEST(CommandLine, RejectsBadFlags) {
  // The rows cover an unknown flag, a missing value, a port that is no number or above 65535, a
  // bad client mode, an empty client ID, --cert given alone and a zero lifetime.
  const std::vector<std::vector<std::string>> cases = {
      {"--nope"},
      {"--api-port"},
      {"--api-port", "http"},
      {"--api-port", "70000"},
      {"--client", "a:s:sideways"},
      {"--client", ":s"},
      {"--cert", "c.pem"},
      {"--token-lifetime", "0"},
  };
  for (const auto& args : cases) EXPECT_FALSE(ParseCommandLine(args)) << args.front();
}

TEST(ShellExports, QuotesValuesForTheShell) {
  // Single quotes keep $ and backticks literal. A quote inside the value closes the string, adds
  // an escaped quote and opens it again, so it's becomes 'it'\''s'.
  EXPECT_EQ(ShellExports({{"A", "plain"}, {"B", "it's $HOME `x`"}}),
            "export A='plain'\nexport B='it'\\''s $HOME `x`'\n");
}

// Reads the child's output until the ready line, with a deadline.
std::string readUntilReady(int fd) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out.find("# qel-devserver ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The short timeout brings the loop back to its deadline check even when the child prints
    // nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  // The text is returned even if the ready line never came, so the caller has to look for it.
  return out;
}

TEST(Executable, PrintsTheEnvironmentThenStopsOnSigterm) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string ca = (dir / "ca.pem");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(QEL_DEVSERVER_BINARY, "qel-devserver", "--ca-out", ca.c_str(), "--client", "ci:s3cr3t",
          static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit ends the forked copy at once, without running the test
    // program's exit handlers.
    _exit(127);
  }
  // While the parent held its own write end open, the pipe would not report end of file if the
  // child died early.
  close(fds[1]);
  std::string out = readUntilReady(fds[0]);
  ASSERT_NE(out.find("# qel-devserver ready\n"), std::string::npos) << out;
  EXPECT_NE(out.find("export SSL_CERT_FILE='" + ca + "'\n"), std::string::npos) << out;
  EXPECT_NE(out.find("export YRT_API_TLS='disabled'\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("QEL_DEVSERVER_CLIENT_SECRET"), std::string::npos) << "given clients are not printed";
  const std::string marker = "export YRT_AUTH_URL='https://127.0.0.1:";
  std::size_t at = out.find(marker);
  ASSERT_NE(at, std::string::npos) << out;
  // stoi stops at the first character that is not a digit, so the rest of the line does no harm.
  int port = std::stoi(out.substr(at + marker.size()));

  httplib::SSLClient c("127.0.0.1", port);
  // With verification on, the handshake succeeds only if the server's certificate chains to the CA
  // written through --ca-out.
  c.set_ca_cert_path(ca.c_str());
  c.enable_server_certificate_verification(true);
  auto res = c.Post("/oauth2/token", {{"Authorization", "Basic " + Base64Encode("ci:s3cr3t")}},
                    "grant_type=client_credentials", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The child must exit by itself with status 0; being killed by the signal would fail this check.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(fds[0]);
}

}  // namespace
}  // namespace devserver::testing
