/*
 * Records for a resource, which is just a link here, and for one page of a resource listing. The
 * nested records are shared pointers that start out null, while Resources is held by value and
 * starts empty.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/openapi/date_time.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/location.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

namespace sdk::resource_manager::models {

struct ResourcemanagerResource {
  std::shared_ptr<LocationLink> Link;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerResourceListResponse {
  std::shared_ptr<CommonPaginationResponse> Pagination;
  List<ResourcemanagerResource> Resources;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
