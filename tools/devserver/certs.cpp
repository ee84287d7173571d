/*
 * Produces the TLS material of a local server as PEM text, either generated or read from files.
 * Generation makes two key pairs, builds an authority that signs itself, and has it sign a
 * certificate for the loopback names. The order matters, since the second certificate takes its
 * issuer name and key identifier from the finished first one. Only strings leave: the authority's
 * private key is not among them and is freed when generation returns.
 */
#include "devserver/certs.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/os/file.h"

namespace devserver {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

platform::Error failure(const char* what) { return platform::NewError(std::string("certificate generation: ") + what); }

// A failed generation gives a null pointer, which the caller has to check.
KeyPtr newKey() { return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// The context supplies what some values are computed from: "hash" digests the public key of cert,
// and "keyid:always" copies the key identifier of issuer. Both must therefore be in place before
// the call. For a self-signed certificate, pass the same one twice.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stored a copy, so this one is freed whether or not adding worked.
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for key with the given common name, not yet signed.
CertPtr newCertificate(EVP_PKEY* key, const char* commonName) {
  CertPtr cert(X509_new(), &X509_free);
  if (!cert) return cert;
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // With the top bit cleared the number fits 16 bytes as a positive DER integer; a first byte of
  // 0xFF becomes 0x7F. Random serials matter because the authority has the same name at each
  // start, and issuer plus serial should identify one certificate.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qel-devserver"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

std::string certPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // Copied before BIO_free, since data points into the BIO's buffer.
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

std::string keyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // The null cipher and passphrase arguments write the key unencrypted.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

}  // namespace

platform::Result<CertificateSet> GenerateCertificates() {
  KeyPtr caKey = newKey(), leafKey = newKey();
  if (!caKey || !leafKey) return platform::Fail(failure("key generation failed"));
  CertPtr ca = newCertificate(caKey.get(), "qel-devserver local authority");
  if (!ca) return platform::Fail(failure("cannot create the authority"));
  // The authority is its own issuer.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  // pathlen:0 lets this authority sign server certificates but no further authorities.
  bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
            addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
            addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, or 0 on failure. It runs only when the extensions were
  // added, as the signature covers them.
  if (!ok || X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
    return platform::Fail(failure("cannot sign the authority"));

  CertPtr leaf = newCertificate(leafKey.get(), "localhost");
  if (!leaf) return platform::Fail(failure("cannot create the server certificate"));
  // Must equal the authority's subject, because clients find the issuer by this name.
  X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get()));
  // The chain stops at the first extension that fails. The authority key identifier needs the
  // subject key identifier added to ca above.
  ok = addExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
       addExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
       addExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
       addExtension(leaf.get(), ca.get(), NID_subject_key_identifier, "hash") &&
       addExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
       addExtension(leaf.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  if (!ok || X509_sign(leaf.get(), caKey.get(), EVP_sha256()) == 0) {
    return platform::Fail(failure("cannot sign the server certificate"));
  }
  return CertificateSet{certPem(ca.get()), certPem(leaf.get()), keyPem(leafKey.get())};
}

// Returns both files as read, without parsing them; caPem stays empty because the issuer is not
// known here.
platform::Result<CertificateSet> LoadCertificates(const std::string& certFile, const std::string& keyFile) {
  auto cert = platform::os::ReadFile(certFile);
  if (!cert) return platform::Fail(platform::Wrap("cannot read the certificate: %w", cert.error()));
  auto key = platform::os::ReadFile(keyFile);
  if (!key) return platform::Fail(platform::Wrap("cannot read the key: %w", key.error()));
  return CertificateSet{"", std::move(*cert), std::move(*key)};
}

}  // namespace devserver
