#pragma once

#include <variant>

#include "devserver/service_common.h"

namespace devserver {

// The secrets service, API version 2022-12-01: apps, key/value secrets and their versions, and
// sync integrations, under /secrets/2022-12-01/organizations/{id}/projects/{id}.
void AddSecretsRoutes(Router& router, const ApiContext& api);

namespace secrets {

inline constexpr const char* kPrefix =
    "/secrets/2022-12-01/organizations/{location.organization_id}/projects/{location.project_id}";

void AddAppRoutes(Router& router, const ApiContext& api);
void AddSecretRoutes(Router& router, const ApiContext& api);
void AddSyncRoutes(Router& router, const ApiContext& api);

// The project named by the path (its organization must exist and own it), or the 404 answer.
template <class S>
auto LocateProject(S& store, const Call& call) -> std::variant<decltype(store.FindProject("")), Reply> {
  const std::string& org = call.Param("location.organization_id");
  if (store.FindOrganization(org) == nullptr) return NotFound("organization " + org + " not found");
  auto* project = store.FindProject(call.Param("location.project_id"));
  if (project == nullptr || project->organizationId != org) {
    return NotFound("project " + call.Param("location.project_id") + " not found");
  }
  return project;
}

// The app of the path parameter param in the project, or the 404 answer.
template <class P>
auto LocateApp(P& project, const std::string& name) -> std::variant<decltype(&project.apps.begin()->second), Reply> {
  auto it = project.apps.find(name);
  if (it == project.apps.end()) return NotFound("app " + name + " not found");
  return &it->second;
}

}  // namespace secrets
}  // namespace devserver
