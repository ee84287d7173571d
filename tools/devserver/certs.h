#pragma once

#include <string>

#include "platform/error.h"

namespace devserver {

// A server certificate with its key, in PEM, and the PEM of the authority that signed it.
struct CertificateSet {
  std::string caPem;    // empty when the certificate came from files
  std::string certPem;  // the server's certificate
  std::string keyPem;   // the server's private key
};

// Generates a fresh authority and a certificate signed by it for the names localhost, 127.0.0.1
// and ::1 (P-256 keys, valid from an hour ago for 30 days). Nothing is kept between starts.
platform::Result<CertificateSet> GenerateCertificates();

// Reads a certificate and key given as files.
platform::Result<CertificateSet> LoadCertificates(const std::string& certFile, const std::string& keyFile);

}  // namespace devserver
