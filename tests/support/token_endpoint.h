/*
 * Runs an HTTPS server on its own thread that plays the identity provider for a test and remembers
 * what it was asked. The constructor returns once the server is running, so a test can use the URL
 * and the certificate file at once. A token request is recorded, then authenticated, then answered
 * by grant type; the authorization handler, or the test itself, stores codes that the token
 * handler later redeems. Test and server threads share the recorded requests and the codes under
 * one mutex, the counters as atomics and the settings as constants.
 */
#pragma once

// A small HTTPS identity provider for tests: a token endpoint at /oauth2/token that records
// every request and answers the client-credentials, refresh and authorization-code grants,
// with a self-signed certificate for 127.0.0.1 and localhost written to a PEM file.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/oauth2/pkce.h"
#include "support/files.h"
#include "support/process.h"

namespace qel::authtest {

// Owns the key and certificate through raw OpenSSL pointers, and keeps a PEM copy of the
// certificate alone; the key is not written out.
struct SelfSignedCert {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem;

  SelfSignedCert() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting an hour back tolerates clocks that differ a little; the end lies 86400 seconds, one
    // day, ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer and subject are the same name and the certificate's own key signs it below, which
    // makes it self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // X509_add_ext stores a copy, so the extension still has to be freed here.
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(cert, bc, -1);
    X509_EXTENSION_free(bc);
    // Signing comes last because the signature covers the fields and extensions set above.
    X509_sign(cert, key, EVP_sha256());
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into pem before BIO_free.
    long n = BIO_get_mem_data(bio, &data);
    pem.assign(data, static_cast<std::size_t>(n));
    BIO_free(bio);
  }
  ~SelfSignedCert() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  // A copy would hold the same two pointers and free them a second time.
  SelfSignedCert(const SelfSignedCert&) = delete;
  SelfSignedCert& operator=(const SelfSignedCert&) = delete;
};

// One request the endpoint saw.
struct SeenRequest {
  std::string authorization;
  // A multimap, so a field sent twice stays visible as two entries.
  std::multimap<std::string, std::string> form;
  // Gives "" both for an absent field and for an empty one; use form.count where the difference
  // matters.
  std::string Form(const std::string& key) const {
    auto it = form.find(key);
    return it == form.end() ? "" : it->second;
  }
};

// How the endpoint authenticates clients: Basic only, form fields only, or either.
enum class ClientAuth { Basic, Form, Either };

// Fixed when the endpoint starts, so that its threads only ever read them.
struct EndpointSettings {
  std::string clientId = "cli";
  // Empty means a public client, which must then send no client_secret field when it identifies
  // itself by form.
  std::string clientSecret = "s3cret";
  ClientAuth clientAuth = ClientAuth::Either;
  // Seconds a new access token lives; 0 leaves expires_in out.
  int expiresIn = 3600;
  // Whether refresh answers carry a new refresh token.
  bool rotateRefresh = true;
};

// A public client: no secret, as for the user's browser login.
inline EndpointSettings PublicClient() {
  EndpointSettings s;
  s.clientSecret = "";
  return s;
}

class TokenEndpoint {
 public:
  const EndpointSettings settings;

  explicit TokenEndpoint(EndpointSettings s = {}) : settings(std::move(s)), server_(cert_.cert, cert_.key) {
    caFile_ = dir_ / "ca.pem";
    qel::testing::WriteText(caFile_, cert_.pem);
    server_.Post("/oauth2/token", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    server_.Get("/oauth2/auth", [this](const httplib::Request& req, httplib::Response& res) { consent(req, res); });
    // Binding before the thread starts settles port_ before BaseURL or a handler can run;
    // listen_after_bind then blocks in the thread until stop.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Without this wait, a test that ends at once could call stop before the server listens; stop
    // would do nothing and the join would hang.
    qel::testing::WaitFor([this] { return server_.is_running(); });
  }
  // stop makes the listening call return, and the join must follow before the members go: handlers
  // use them, and destroying a joinable std::thread terminates the program.
  ~TokenEndpoint() {
    server_.stop();
    thread_.join();
  }

  std::string BaseURL() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::string& CaFile() const { return caFile_; }

  // Registers an authorization code together with the PKCE challenge it was issued for.
  void IssueCode(const std::string& code, const std::string& challenge) {
    std::lock_guard lock(mu_);
    // Issuing the same code again replaces its challenge.
    codes_[code] = challenge;
  }

  // Authorization requests answered with the automatic consent.
  int Consents() const { return consents_.load(); }

  // Returns a copy taken under the lock, so the caller can walk it while requests still arrive.
  std::vector<SeenRequest> Requests() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  static std::string base64(const std::string& in) {
    // Four characters for each three bytes begun, plus the NUL that EVP_EncodeBlock writes.
    // "cli:s3cret" has 10 bytes, so the buffer is 17 long and the resize to n leaves 16.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }

  bool authenticated(const SeenRequest& r) const {
    const std::string basic = "Basic " + base64(settings.clientId + ":" + settings.clientSecret);
    const bool byHeader = r.authorization == basic;
    // With an empty secret the field must be absent, which only count can tell; Form would accept
    // an empty client_secret too.
    const bool byForm = r.Form("client_id") == settings.clientId &&
                        (settings.clientSecret.empty() ? r.form.count("client_secret") == 0
                                                       : r.Form("client_secret") == settings.clientSecret);
    switch (settings.clientAuth) {
      case ClientAuth::Basic:
        return byHeader;
      case ClientAuth::Form:
        return byForm;
      case ClientAuth::Either:
        return byHeader || byForm;
    }
    return false;
  }

  void answer(httplib::Response& res, const std::string& refresh) {
    // The count makes access tokens distinct: the first is h.p.s1, the next h.p.s2.
    const int n = ++issued_;
    std::string body = "{\"access_token\":\"h.p.s" + std::to_string(n) + "\",\"token_type\":\"bearer\"";
    if (settings.expiresIn > 0) body += ",\"expires_in\":" + std::to_string(settings.expiresIn);
    if (!refresh.empty()) body += ",\"refresh_token\":\"" + refresh + "\"";
    body += "}";
    res.set_content(body, "application/json");
  }

  void fail(httplib::Response& res, int status, const std::string& code) {
    res.status = status;
    res.set_content("{\"error\":\"" + code + "\"}", "application/json");
  }

  // The sign-in page of a user who agrees at once: straight back to the redirect URL.
  void consent(const httplib::Request& req, httplib::Response& res) {
    // Counted before the checks, so a refused request uses up a number too: after one refusal the
    // next code is code-2.
    ++consents_;
    if (req.get_param_value("client_id") != settings.clientId ||
        req.get_param_value("code_challenge_method") != "S256") {
      res.status = 400;
      return;
    }
    const std::string code = "code-" + std::to_string(consents_.load());
    // IssueCode locks mu_ itself, so this handler must not hold it here.
    IssueCode(code, req.get_param_value("code_challenge"));
    res.status = 302;
    // The state is the client's own text and is encoded again, so that a & or = in it cannot split
    // the query.
    res.set_header("Location", req.get_param_value("redirect_uri") + "?code=" + code +
                                   "&state=" + httplib::detail::encode_query_param(req.get_param_value("state")));
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    SeenRequest r{req.get_header_value("Authorization"), {}};
    httplib::detail::parse_query_text(req.body, r.form);
    {
      std::lock_guard lock(mu_);
      // Recorded before authentication, so Requests also shows the requests that were answered
      // with an error.
      seen_.push_back(r);
    }
    if (!authenticated(r)) return fail(res, 401, "invalid_client");
    const std::string grant = r.Form("grant_type");
    if (grant == "client_credentials") return answer(res, "");
    if (grant == "refresh_token") {
      if (r.Form("refresh_token").empty()) return fail(res, 400, "invalid_grant");
      // Takes the number that answer is about to give the access token: after one token, a refresh
      // returns h.p.s2 with r2. Without rotation the empty string leaves refresh_token out.
      return answer(res, settings.rotateRefresh ? "r" + std::to_string(issued_ + 1) : "");
    }
    if (grant == "authorization_code") {
      std::string challenge;
      {
        std::lock_guard lock(mu_);
        auto it = codes_.find(r.Form("code"));
        if (it == codes_.end()) return fail(res, 400, "invalid_grant");
        challenge = it->second;
        // A code works once. It is removed before the verifier is checked, so a wrong verifier
        // uses it up as well.
        codes_.erase(it);
      }
      if (platform::oauth2::S256ChallengeFromVerifier(r.Form("code_verifier")) != challenge) {
        return fail(res, 400, "invalid_grant");
      }
      return answer(res, "refresh-from-code");
    }
    fail(res, 400, "unsupported_grant_type");
  }

  qel::testing::TempDir dir_;
  // Must stay declared above server_, whose initializer reads the certificate and key; members are
  // built in declaration order.
  SelfSignedCert cert_;
  std::string caFile_;
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, std::string> codes_;
  std::atomic<int> issued_{0};
  std::atomic<int> consents_{0};
};

}  // namespace qel::authtest
