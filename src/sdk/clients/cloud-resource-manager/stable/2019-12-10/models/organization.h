/*
 * Holds the organization record and the requests and answers built around it. The get, create and
 * set-name answers wrap a single organization in a pointer that starts null; the list answer holds
 * its organizations by value.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/openapi/date_time.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/enums.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

namespace sdk::resource_manager::models {

struct ResourcemanagerOrganizationOwner {
  std::string User;

  static const platform::openapi::TableOps& Fields();
};

// An organization the caller belongs to.
struct ResourcemanagerOrganization {
  platform::openapi::DateTime CreatedAt;
  std::string ID;
  std::string Name;
  std::shared_ptr<ResourcemanagerOrganizationOwner> Owner;
  // Null means that no state is set, which is not the same as the value "UNKNOWN".
  std::shared_ptr<OrganizationOrganizationState> State;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationListResponse {
  List<ResourcemanagerOrganization> Organizations;
  // Starts null, so test it before looking for a further page.
  std::shared_ptr<CommonPaginationResponse> Pagination;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationGetResponse {
  std::shared_ptr<ResourcemanagerOrganization> Organization;

  static const platform::openapi::TableOps& Fields();
};

// Passed by reference as the body of OrganizationServiceCreate.
struct ResourcemanagerOrganizationCreateRequest {
  std::string Name;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationCreateResponse {
  std::shared_ptr<ResourcemanagerOrganization> Organization;

  static const platform::openapi::TableOps& Fields();
};

// A type of its own despite the shape it shares with the get answer, so each operation keeps a
// distinct answer type.
struct ResourcemanagerOrganizationSetNameResponse {
  std::shared_ptr<ResourcemanagerOrganization> Organization;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
