/*
 * Finds versions, organizations and projects by linear search, and changes secrets while keeping
 * their stored JSON texts current. AddVersion, SetSyncStatus and ClearSyncStatus end in
 * RefreshWireForms, so a field changed directly shows in those texts only after that call. The
 * pointers returned point into the vectors and can dangle once elements are added or removed.
 */
#include "devserver/store.h"

#include "devserver/records.h"

namespace devserver {

const Version* Secret::Find(const std::string& number) const {
  for (const auto& v : versions) {
    // Compared as text, so "1" finds version 1 but "01" does not.
    if (std::to_string(v.number) == number) return &v;
  }
  return nullptr;
}

// Needs at least one version, because Latest() calls back() on the vector.
void RefreshWireForms(Secret& secret) {
  for (bool open : {false, true}) {
    platform::json::Writer w(false);
    WriteSecretRecord(w, secret, secret.Latest(), open);
    (open ? secret.latestOpenJson : secret.latestJson) = w.Take();
  }
}

void AddVersion(Secret& secret, std::string value, Time at, const Principal& by) {
  // Counts on from the last element: after versions 1 and 4 comes 5.
  std::int64_t number = secret.versions.empty() ? 1 : secret.Latest().number + 1;
  secret.versions.push_back({number, std::move(value), at, by});
  RefreshWireForms(secret);
}

void SetSyncStatus(Secret& secret, const std::string& integration, SyncStatus status) {
  secret.syncStatus[integration] = std::move(status);
  RefreshWireForms(secret);
}

void ClearSyncStatus(Secret& secret, const std::string& integration) {
  if (secret.syncStatus.erase(integration) > 0) RefreshWireForms(secret);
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
