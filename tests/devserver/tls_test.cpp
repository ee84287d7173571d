/*
 * Connects to the server over TLS with certificate verification switched on, for the identity
 * provider's port and for the API port. The authority a client trusts comes from the server's
 * CaFile, from the path given in caOut, or, when the certificate files are supplied from outside,
 * from the test itself.
 */
#include <gtest/gtest.h>

#include "devserver/certs.h"
#include "fixture.h"
#include "platform/os/file.h"
#include "support/process.h"

namespace devserver::testing {
namespace {

using qel::testing::TempDir;

TEST_F(ServerTest, IdentityProviderCertificateVerifiesOnlyAgainstItsAuthority) {
  StartServer();
  // The certificate must cover both the IP address and the host name, since verification also
  // compares the host.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    httplib::SSLClient c(host, server->ports().auth);
    c.set_ca_cert_path(server->CaFile().c_str());
    c.enable_server_certificate_verification(true);
    auto res = c.Get("/oauth2/auth");
    ASSERT_TRUE(res) << host << ": " << httplib::to_string(res.error());
  }
  TempDir dir;
  // A second, unrelated authority. The exact error checked below separates a rejected certificate
  // from a failed connection.
  auto other = GenerateCertificates();
  ASSERT_TRUE(other);
  ASSERT_FALSE(platform::os::WriteFileAtomic((dir / "other.pem"), other->caPem));
  httplib::SSLClient stranger("127.0.0.1", server->ports().auth);
  stranger.set_ca_cert_path((dir / "other.pem").c_str());
  stranger.enable_server_certificate_verification(true);
  auto res = stranger.Get("/oauth2/auth");
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
}

TEST_F(ServerTest, ApiOverTlsWithTheSameAuthority) {
  TempDir dir;
  Options o = BaseOptions();
  o.apiTls = true;
  o.caOut = (dir / "ca.pem");
  StartServer(o);
  EXPECT_EQ(server->CaFile(), o.caOut);
  httplib::SSLClient c("127.0.0.1", server->ports().api);
  c.set_ca_cert_path(o.caOut.c_str());
  c.enable_server_certificate_verification(true);
  auto res = c.Get(SecretsBase() + "/apps", {{"Authorization", "Bearer " + FetchToken()}});
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_FALSE(ApiClient()->Get("/")) << "plain HTTP is not served on a TLS port";
  // With TLS on, this variable must be absent from the environment, whatever its value would be.
  for (const auto& [name, value] : server->Environment()) EXPECT_NE(name, "YRT_API_TLS");
}

TEST_F(ServerTest, ServesGivenCertificateFiles) {
  TempDir dir;
  auto certs = GenerateCertificates();
  ASSERT_TRUE(certs);
  ASSERT_FALSE(platform::os::WriteFileAtomic((dir / "cert.pem"), certs->certPem));
  ASSERT_FALSE(platform::os::WriteFileAtomic((dir / "key.pem"), certs->keyPem));
  ASSERT_FALSE(platform::os::WriteFileAtomic((dir / "ca.pem"), certs->caPem));
  Options o = BaseOptions();
  o.certFile = (dir / "cert.pem");
  o.keyFile = (dir / "key.pem");
  StartServer(o);
  // The server was given only a certificate and a key, so it has no authority file to name; the
  // client uses the one written above.
  EXPECT_EQ(server->CaFile(), "");
  httplib::SSLClient c("localhost", server->ports().auth);
  c.set_ca_cert_path((dir / "ca.pem").c_str());
  c.enable_server_certificate_verification(true);
  EXPECT_TRUE(c.Get("/oauth2/auth"));
}

}  // namespace
}  // namespace devserver::testing
