#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "devserver/clock.h"

namespace devserver {

// A client of the identity provider. A client without secret is a public client (the browser
// login); allowBasic/allowForm switch off one way of presenting the credentials at the token
// endpoint, so a client's fallback from one to the other can be exercised.
struct ClientConfig {
  std::string id;
  std::string secret;
  bool allowBasic = true;
  bool allowForm = true;
};

// N generated secrets of M-byte values in one app, for benchmarks.
struct BulkSeed {
  std::size_t secrets = 0;
  std::size_t valueBytes = 40;
  std::string app = "bulk";
};

struct Options {
  std::string host = "127.0.0.1";
  int authPort = 0;  // 0: chosen by the system
  int apiPort = 0;
  bool apiTls = false;
  // Server certificate and key as PEM files; empty means generate an authority and a certificate.
  std::string certFile;
  std::string keyFile;
  // Where the generated authority's PEM goes; empty means a file in a private temporary folder
  // that Stop removes.
  std::string caOut;

  // No clients: one confidential client with a random secret is made, and any public client ID
  // is accepted for the browser login. With clients, only those are known.
  std::vector<ClientConfig> clients;
  std::chrono::seconds tokenLifetime{3600};
  std::chrono::seconds codeLifetime{60};
  bool autoConsent = true;
  // When set, token and authorization requests must name this audience.
  std::string audience;
  // The person a browser login logs in as.
  std::string userName = "Dev User";
  std::string userEmail = "dev@example.com";

  std::string seedFile;  // JSON: organizations with projects, apps and secrets
  std::string seedJson;  // the same, given as text (used when seedFile is empty)
  BulkSeed bulk;
  // Loaded at start when it exists (instead of the seed) and rewritten atomically after each change.
  std::string stateFile;
  std::string requestLogFile;  // JSON lines, one per request
  std::string faultsFile;      // fault rules loaded at start

  std::size_t maxBodyBytes = 1 << 20;
  int workerThreads = 16;  // per listener
  // How long an idle keep-alive connection is kept. Stop waits for idle connections up to this
  // long, so it is short: clients reconnect transparently.
  int keepAliveSeconds = 2;
  // How long a client may take to send one whole request (headers and body, and the TLS
  // handshake before the first one); a connection that takes longer is dropped.
  std::chrono::milliseconds requestDeadline{10000};
  // Page size of the resource manager's lists when the request gives none.
  int defaultPageSize = 100;
  Clock clock = SystemNow;
};

}  // namespace devserver
