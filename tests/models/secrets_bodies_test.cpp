/*
 * Pins the JSON of the secret service's request bodies, whether their members are set in code,
 * decoded through the round-trip table or read by UnmarshalBinary. Expected texts are compared
 * byte for byte, key order included. Decoding does not check enumerations, so an unknown operation
 * goes through unchanged.
 */
#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"
#include "record_test_support.h"

namespace qel::clients::secret_service {
namespace {

using qel::testing::Reencode;

TEST(SecretsBodies, WrittenKeys) {
  CreateAppBody create;
  create.Name = "web";
  EXPECT_EQ(ToJSON(create, false), R"({"name":"web","sync_integrations":null})");
  create.Description = "<b> & co";
  create.SyncIntegrations = std::vector<std::string>{"gh"};
  // A set pointer to an empty location is written as {}, whereas the null pointer above left the
  // key out.
  create.Location = std::make_shared<CreateAppParamsBodyLocation>();
  EXPECT_EQ(ToJSON(create, false),
            R"({"description":"<b> & co","location":{},"name":"web","sync_integrations":["gh"]})");

  // The unset list is written as null, while the other unset members are left out.
  EXPECT_EQ(ToJSON(UpdateAppBody{}), R"({"sync_integrations":null})");
  CreateAppKVSecretBody kv;
  kv.SecretName = "K";
  kv.SecretValue = "v";
  EXPECT_EQ(ToJSON(kv), R"({"secret_name":"K","secret_value":"v"})");
}

TEST(SecretsBodies, RoundTrips) {
  // These bodies write token and secret_access_key back in full, so a key lost here would be a
  // credential missing from the request.
  qel::testing::ExpectRoundTrips({
      {"force sync", Reencode<ForceSyncBody>,
       R"({"sync_integration_name":"s","operation":"PURGE","location":{"region":{"provider":"aws"}},"app_name":"a"})",
       R"({"app_name":"a","location":{"region":{"provider":"aws"}},"operation":"PURGE","sync_integration_name":"s"})"},
      {"an unknown operation still decodes", Reencode<ForceSyncBody>, R"({"operation":"upload"})",
       R"({"operation":"upload"})"},
      {"put with credentials", Reencode<AwsSmPutSyncIntegrationBody>,
       R"({"name":"n","aws_sm_connection_details":{"secret_access_key":"s","access_key_id":"a","region":"r","role_arn":"x","external_id":"e"}})",
       R"({"aws_sm_connection_details":{"access_key_id":"a","external_id":"e","region":"r","role_arn":"x","secret_access_key":"s"},"name":"n"})"},
      {"patch", Reencode<AwsSmPatchSyncIntegrationBody>, R"({"location":{}})", R"({"location":{}})"},
      {"gh put", Reencode<GhRepoPutSyncIntegrationBody>,
       R"({"gh_repo_connection_details":{"token":"t","repository":"r","owner":"o","installation_id":"1"},"name":"n"})",
       R"({"gh_repo_connection_details":{"installation_id":"1","owner":"o","repository":"r","token":"t"},"name":"n"})"},
      {"gh patch", Reencode<GhRepoPatchSyncIntegrationBody>, R"({"gh_repo_connection_details":{}})",
       R"({"gh_repo_connection_details":{}})"},
  });
}

TEST(SecretsBodies, BinaryForms) {
  CreateAppKVSecretBody kv;
  // UnmarshalBinary returns an error, so false means that the read succeeded.
  ASSERT_FALSE(UnmarshalBinary(kv, R"({"secret_name":"K","location":{"region":{"region":"eu"}}})"));
  EXPECT_EQ(kv.SecretName, "K");
  ASSERT_TRUE(kv.Location && kv.Location->Region);
  EXPECT_EQ(kv.Location->Region->Region, "eu");
  auto bytes = MarshalBinary(kv.Location);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, R"({"region":{"region":"eu"}})");
  EXPECT_EQ(*MarshalBinary(std::shared_ptr<ForceSyncParamsBodyLocation>()), "");
  // An array is valid JSON but no record, so the read fails and kv keeps the name it had.
  EXPECT_TRUE(UnmarshalBinary(kv, "[]"));
  EXPECT_EQ(kv.SecretName, "K");
}

}  // namespace
}  // namespace qel::clients::secret_service
