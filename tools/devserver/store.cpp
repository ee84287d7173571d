#include "devserver/store.h"

namespace devserver {

const Version* Secret::Find(const std::string& number) const {
  for (const auto& v : versions) {
    if (std::to_string(v.number) == number) return &v;
  }
  return nullptr;
}

const Organization* Store::FindOrganization(const std::string& id) const {
  for (const auto& o : organizations) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

Organization* Store::FindOrganization(const std::string& id) {
  return const_cast<Organization*>(static_cast<const Store*>(this)->FindOrganization(id));
}

const Project* Store::FindProject(const std::string& id) const {
  for (const auto& p : projects) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

Project* Store::FindProject(const std::string& id) {
  return const_cast<Project*>(static_cast<const Store*>(this)->FindProject(id));
}

}  // namespace devserver
