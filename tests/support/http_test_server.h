#pragma once

// A loopback HTTP(S) server for tests and benchmarks of the HTTP stack, with a self-signed
// certificate made on the spot and a record of the client connections it has seen.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "support/process.h"

namespace qel::testing {

// A self-signed certificate for 127.0.0.1 and localhost, with its key; Write() stores the
// certificate as PEM so a client can trust it.
class SelfSignedCert {
 public:
  SelfSignedCert() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qel test"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    addExtension(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(NID_basic_constraints, "critical,CA:TRUE");
    addExtension(NID_key_usage, "critical,digitalSignature,keyCertSign");
    X509_sign(cert_, key_, EVP_sha256());
  }
  ~SelfSignedCert() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  SelfSignedCert(const SelfSignedCert&) = delete;
  SelfSignedCert& operator=(const SelfSignedCert&) = delete;

  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

  void Write(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    PEM_write_X509(f, cert_);
    std::fclose(f);
  }

 private:
  void addExtension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert_, ext, -1);
    X509_EXTENSION_free(ext);
  }

  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

// Serves on 127.0.0.1 and an ephemeral port from construction until destruction. Register
// handlers through server() before sending requests.
class TestServer {
 public:
  explicit TestServer(const SelfSignedCert* cert = nullptr) {
    if (cert != nullptr) {
      server_ = std::make_unique<httplib::SSLServer>(cert->cert(), cert->key());
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    scheme_ = cert != nullptr ? "https" : "http";
    // Small answers go out at once, and a connection serves as many requests as the client sends.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(1 << 20);
    // Recorded before the handler runs, so it is complete once the client has its answer.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mu_);
      clientPorts_.insert(req.remote_port);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
  }
  ~TestServer() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Register handlers here before the first call of port() or Url().
  httplib::Server& server() { return *server_; }
  // The port; the server starts serving from the first call of port() or Url() on, so that
  // every handler has been registered before a server thread can look at them.
  int port() {
    start();
    return port_;
  }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path = "/") {
    start();
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  // How many distinct client connections have completed a request.
  std::size_t Connections() const {
    std::lock_guard lock(mu_);
    return clientPorts_.size();
  }

 private:
  void start() {
    std::lock_guard lock(startMu_);
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so the destructor could otherwise hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }

  std::mutex startMu_;
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::set<int> clientPorts_;
};

}  // namespace qel::testing
