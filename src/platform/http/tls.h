#pragma once

#include <string>

namespace platform::http {

// Client TLS options. The defaults mean: verify the server certificate against the system trust
// store (SSL_CERT_FILE and SSL_CERT_DIR, when set, name the trusted roots instead).
struct TlsSettings {
  // Do not verify the server certificate or host name.
  bool insecureSkipVerify = false;
  // Trusted roots: a PEM bundle and/or a hashed certificate directory; empty means the default.
  std::string caFile;
  std::string caDir;

  bool operator==(const TlsSettings&) const = default;
};

}  // namespace platform::http
