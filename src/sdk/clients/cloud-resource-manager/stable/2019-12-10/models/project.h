/*
 * Plain records for projects and for the list, get and create calls on them. Each carries a static
 * Fields() that returns its field table, so generic code can walk the members without knowing the
 * struct. Nested records are held by shared_ptr: null stands for an absent one, and copies of a
 * record share the same nested object. Plain strings cannot tell an absent value from an empty
 * one.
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

// The type and ID of a resource (a project's parent).
struct ResourcemanagerResourceID {
  std::string ID;
  std::shared_ptr<ResourceIDResourceType> Type;

  static const platform::openapi::TableOps& Fields();
};

// A project inside an organization.
struct ResourcemanagerProject {
  platform::openapi::DateTime CreatedAt;
  std::string Description;
  std::string ID;
  std::string Name;
  // Null unless set, so test it before reading the parent's ID or Type.
  std::shared_ptr<ResourcemanagerResourceID> Parent;
  std::shared_ptr<ProjectProjectState> State;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectListResponse {
  std::shared_ptr<CommonPaginationResponse> Pagination;
  List<ResourcemanagerProject> Projects;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectGetResponse {
  std::shared_ptr<ResourcemanagerProject> Project;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectCreateRequest {
  std::string Description;
  std::string Name;
  std::shared_ptr<ResourcemanagerResourceID> Parent;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectCreateResponse {
  std::shared_ptr<ResourcemanagerProject> Project;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
