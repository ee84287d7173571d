// Field tables kept apart from the secrets service's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/bodies.h"

namespace sdk::resource_manager::client {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

namespace {
// Fields of a request body sit in the body: their failures are named body.KEY.
constexpr std::string_view kInBody = "body.";
}  // namespace

// The tables are static, so the returned reference stays valid after the call. With the prefix, a
// failure in this field is named "body.policy".
const TableOps& OrganizationServiceSetIamPolicyBody::Fields() {
  static constexpr FieldOps kFields[] = {Field<&OrganizationServiceSetIamPolicyBody::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"OrganizationServiceSetIamPolicyBody", kFields, kInBody};
  return kTable;
}

// The second string is the key in the JSON body, and it also forms the failure name "body.name";
// changing it changes both.
const TableOps& OrganizationServiceSetNameBody::Fields() {
  static constexpr FieldOps kFields[] = {Field<&OrganizationServiceSetNameBody::Name>("Name", "name")};
  static constexpr TableOps kTable{"OrganizationServiceSetNameBody", kFields, kInBody};
  return kTable;
}

// Written::Always is needed here because the other fields are left out when unset, while this key
// has to appear in the body even without a list, as null.
const TableOps& OrganizationServiceTestIamPermissionsBody::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&OrganizationServiceTestIamPermissionsBody::Permissions>("Permissions", "permissions", Written::Always)};
  static constexpr TableOps kTable{"OrganizationServiceTestIamPermissionsBody", kFields, kInBody};
  return kTable;
}

// An unset description leaves its key out of the body, as this field does not use Written::Always.
const TableOps& ProjectServiceSetDescriptionBody::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&ProjectServiceSetDescriptionBody::Description>("Description", "description")};
  static constexpr TableOps kTable{"ProjectServiceSetDescriptionBody", kFields, kInBody};
  return kTable;
}

// Same field and key as the organization's policy body, but the table carries this type's own
// name.
const TableOps& ProjectServiceSetIamPolicyBody::Fields() {
  static constexpr FieldOps kFields[] = {Field<&ProjectServiceSetIamPolicyBody::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"ProjectServiceSetIamPolicyBody", kFields, kInBody};
  return kTable;
}

// Keeps its own table because the field is bound to this type's member pointer, so the
// organization's table cannot serve it.
const TableOps& ProjectServiceSetNameBody::Fields() {
  static constexpr FieldOps kFields[] = {Field<&ProjectServiceSetNameBody::Name>("Name", "name")};
  static constexpr TableOps kTable{"ProjectServiceSetNameBody", kFields, kInBody};
  return kTable;
}

}  // namespace sdk::resource_manager::client
