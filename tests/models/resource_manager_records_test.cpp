/*
 * Holds the resource manager's records and request bodies to exact JSON text and exact validation
 * messages. JSON goes in through Decode, and what ToJSON gives back is compared byte for byte, so
 * a change in key order or in how an unset member is written shows as a failure. Decoding and
 * checking are separate steps: an enumeration value outside its list still decodes and is written
 * back, and it takes a later call to Validate to refuse it. The tests share no state.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "internal/clients/tamber_secrets/models/status.h"
#include "record_test_support.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/bodies.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/models.h"

namespace sdk::resource_manager::models {
namespace {

using qel::testing::Reencode;

TEST(ResourceManagerRecords, RoundTrips) {
  // Rows give their keys out of order on purpose, as the expected text has them sorted. A list the
  // input lacks comes back as null, while an empty one stays []. Date-times gain three fraction
  // digits, so 00:00:00Z returns as 00:00:00.000Z, and the operation's response keeps @type but
  // loses x. A row that fails to decode ends the table, since the helper's ASSERT_TRUE returns
  // from it; a mere mismatch lets later rows run.
  qel::testing::ExpectRoundTrips({
      {"organization list", Reencode<ResourcemanagerOrganizationListResponse>,
       R"({"pagination":{"next_page_token":"n"},"organizations":[{"state":"ACTIVE","owner":{"user":"u"},"name":"Org","id":"o1","createdAt":"2021-03-04T05:06:07.089+01:00"}]})",
       R"({"organizations":[{"createdAt":"2021-03-04T05:06:07.089+01:00","id":"o1","name":"Org","owner":{"user":"u"},"state":"ACTIVE"}],"pagination":{"next_page_token":"n"}})"},
      {"empty organization list", Reencode<ResourcemanagerOrganizationListResponse>, R"({"organizations":[]})",
       R"({"organizations":[]})"},
      {"project list without its key", Reencode<ResourcemanagerProjectListResponse>, "{}", R"({"projects":null})"},
      {"project with a state outside the enumeration", Reencode<ResourcemanagerProjectGetResponse>,
       R"({"project":{"id":"p1","parent":{"type":"ORGANIZATION","id":"o1"},"state":"ARCHIVED","description":"d"}})",
       R"({"project":{"createdAt":"0001-01-01T00:00:00.000Z","description":"d","id":"p1","parent":{"id":"o1","type":"ORGANIZATION"},"state":"ARCHIVED"}})"},
      {"policy", Reencode<ResourcemanagerProjectGetIamPolicyResponse>,
       R"({"policy":{"etag":"e","bindings":[{"roleId":"r","members":[{"memberType":"USER","memberId":"m"}]},{}]}})",
       R"({"policy":{"bindings":[{"members":[{"memberId":"m","memberType":"USER"}],"roleId":"r"},{"members":null}],"etag":"e"}})"},
      {"role", Reencode<ResourcemanagerOrganizationGetRoleResponse>,
       R"({"role":{"version":3,"title":"t","permissions":["a"],"id":"i","description":"d"}})",
       R"({"role":{"description":"d","id":"i","permissions":["a"],"title":"t","version":3}})"},
      {"roles", Reencode<ResourcemanagerOrganizationListRolesResponse>, R"({"roles":[{}]})",
       R"({"roles":[{"permissions":null}]})"},
      {"permissions", Reencode<ResourcemanagerOrganizationTestIamPermissionsResponse>, "{}",
       R"({"allowedPermissions":null})"},
      {"project delete operation", Reencode<ResourcemanagerProjectDeleteResponse>,
       R"({"operation":{"updatedAt":"2021-01-01T00:00:00Z","state":"DONE","response":{"@type":"t","x":1},"location":{"organization_id":"o"},"link":{"uuid":"u","type":"PROJECT","location":{"project_id":"p"},"id":"i","description":"d"},"id":"op","error":{"code":9},"createdAt":"2021-01-01T00:00:00Z"}})",
       R"({"operation":{"createdAt":"2021-01-01T00:00:00.000Z","error":{"code":9,"details":null},"id":"op","link":{"description":"d","id":"i","location":{"project_id":"p"},"type":"PROJECT","uuid":"u"},"location":{"organization_id":"o"},"response":{"@type":"t"},"state":"DONE","updatedAt":"2021-01-01T00:00:00.000Z"}})"},
      {"resources", Reencode<ResourcemanagerResourceListResponse>,
       R"({"resources":[{"link":{"id":"i"}}],"pagination":{"previous_page_token":"p"}})",
       R"({"pagination":{"previous_page_token":"p"},"resources":[{"link":{"id":"i"}}]})"},
      {"create requests", Reencode<ResourcemanagerProjectCreateRequest>,
       R"({"parent":{"id":"o"},"name":"n","description":"d"})",
       R"({"description":"d","name":"n","parent":{"id":"o"}})"},
      {"status", Reencode<RPCStatus>, R"({"code":5,"details":[{"@type":"t","y":2}],"message":"m"})",
       R"({"code":5,"details":[{"@type":"t"}],"message":"m"})"},
  });
}

TEST(ResourceManagerRecords, StatusIsATypeOfItsOwn) {
  // Two namespaces have a record called RPCStatus; the compiler itself checks here that they are
  // not the same type.
  static_assert(!std::is_same_v<RPCStatus, qel::clients::models::RPCStatus>);
  EXPECT_EQ(ToJSON(RPCStatus{}), R"({"details":null})");
}

TEST(ResourceManagerRecords, ValidateChecksEnumerationsWithTheirPath) {
  // Index 0 passes, index 1 fails because the match is case-sensitive, and the message names that
  // first bad item without mentioning index 2.
  auto list = Decode<ResourcemanagerOrganizationListResponse>(
      R"({"organizations":[{"state":"ACTIVE"},{"state":"active"},{"state":"BOGUS"}]})");
  ASSERT_TRUE(list);
  platform::Error err = Validate(*list);
  // An Error converts to true when it holds a failure, so this demands that validation fails.
  ASSERT_TRUE(err);
  // One header line stands for each record on the way to the bad member: the list answer and its
  // organization make two.
  EXPECT_EQ(err.Text(),
            "validation failure list:\nvalidation failure list:\n"
            "organizations.1.state in body should be one of [UNKNOWN ACTIVE PENDING_DELETE]");

  // Answer, project and parent are three nested records, hence three header lines.
  auto project =
      Decode<ResourcemanagerProjectGetResponse>(R"({"project":{"parent":{"type":"FOLDER"},"state":"DELETED"}})");
  ASSERT_TRUE(project);
  err = Validate(*project);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(),
            "validation failure list:\nvalidation failure list:\nvalidation failure list:\n"
            "project.parent.type in body should be one of [UNKNOWN ORGANIZATION PROJECT]");

  // Decoding starts at the policy itself, so the path begins at bindings; member 0 passes and
  // member 1 is named.
  auto policy = Decode<ResourcemanagerPolicy>(
      R"({"bindings":[{"members":[{"memberType":"SERVICE_PRINCIPAL"},{"memberType":"ROBOT"}]}]})");
  ASSERT_TRUE(policy);
  err = Validate(*policy);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(),
            "validation failure list:\nvalidation failure list:\nvalidation failure list:\n"
            "bindings.0.members.1.memberType in body should be one of [UNSET USER GROUP SERVICE_PRINCIPAL]");

  // An operation without id, link or updatedAt passes, so those members may be absent.
  auto op = Decode<CloudoperationOperation>(R"({"state":"QUEUED","createdAt":"2021-01-01T00:00:00Z"})");
  ASSERT_TRUE(op);
  EXPECT_FALSE(Validate(*op));
  struct Background {};
  // The state type can be built from text outside its list. Validate then refuses the record while
  // ContextValidate returns no error for it, so the one cannot replace the other.
  op->State = OperationState("LATER").Pointer();
  EXPECT_TRUE(Validate(*op));
  EXPECT_FALSE(ContextValidate(*op, Background{}));
}

TEST(ResourceManagerRecords, Bodies) {
  using namespace sdk::resource_manager::client;
  EXPECT_EQ(ToJSON(OrganizationServiceTestIamPermissionsBody{}), R"({"permissions":null})");
  EXPECT_EQ(ToJSON(OrganizationServiceSetNameBody{}), "{}");
  ProjectServiceSetDescriptionBody description;
  description.Description = "a & b";
  EXPECT_EQ(ToJSON(description, false), R"({"description":"a & b"})");

  // Body, policy, binding and member give four header lines, and the path starts with body
  // although the JSON has no such key.
  auto body =
      Decode<ProjectServiceSetIamPolicyBody>(R"({"policy":{"bindings":[{"members":[{"memberType":"nobody"}]}]}})");
  ASSERT_TRUE(body);
  platform::Error err = Validate(*body);
  ASSERT_TRUE(err);
  EXPECT_EQ(
      err.Text(),
      "validation failure list:\nvalidation failure list:\nvalidation failure list:\nvalidation failure list:\n"
      "body.policy.bindings.0.members.0.memberType in body should be one of [UNSET USER GROUP SERVICE_PRINCIPAL]");
  // An absent body gives a successful result with empty text, not the word null.
  EXPECT_EQ(*MarshalBinary(std::shared_ptr<OrganizationServiceSetIamPolicyBody>()), "");
}

}  // namespace
}  // namespace sdk::resource_manager::models
