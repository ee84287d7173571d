#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devserver/clock.h"
#include "devserver/jwt.h"

namespace devserver {

struct Version {
  std::int64_t number = 0;
  std::string value;
  Time createdAt;
  Principal createdBy;
};

struct SyncStatus {
  std::string status;
  std::string lastErrorCode;
  Time updatedAt;
};

// A secret changes only through AddVersion and the sync-status functions below, which keep the
// wire form of its latest version ready: listing a large app then copies text instead of
// encoding every record again.
struct Secret {
  std::string name;
  Time createdAt;
  Principal createdBy;
  std::vector<Version> versions;  // oldest first; never empty once stored
  std::map<std::string, SyncStatus> syncStatus;
  std::string latestJson;      // the secret with its latest version, without value
  std::string latestOpenJson;  // the same with the value

  const Version& Latest() const { return versions.back(); }
  // The version with the given number text, or nullptr.
  const Version* Find(const std::string& number) const;
};

// Appends a version numbered after the latest one.
void AddVersion(Secret& secret, std::string value, Time at, const Principal& by);
void SetSyncStatus(Secret& secret, const std::string& integration, SyncStatus status);
void ClearSyncStatus(Secret& secret, const std::string& integration);
// Recomputes the ready wire forms (after the secret was built field by field).
void RefreshWireForms(Secret& secret);

struct App {
  std::string name;
  std::string description;
  Time createdAt;
  Principal createdBy;
  Time updatedAt;
  Principal updatedBy;
  std::vector<std::string> syncIntegrations;
  std::map<std::string, Secret> secrets;
};

struct SyncIntegration {
  std::string name;
  std::string type;  // "aws-sm" or "gh-repo"
  // Every connection detail received, credentials included; answers show only the public ones.
  std::map<std::string, std::string> details;
  Time createdAt;
  Principal createdBy;
  Time updatedAt;
  Principal updatedBy;
};

struct Project {
  std::string id;
  std::string name;
  std::string description;
  std::string organizationId;
  Time createdAt;
  std::map<std::string, App> apps;
  std::map<std::string, SyncIntegration> syncIntegrations;
};

struct Organization {
  std::string id;
  std::string name;
  std::string owner;
  Time createdAt;
};

// The whole state of the platform. Not synchronised: the server guards it with its own lock.
struct Store {
  std::vector<Organization> organizations;  // in creation order
  std::vector<Project> projects;

  Organization* FindOrganization(const std::string& id);
  const Organization* FindOrganization(const std::string& id) const;
  Project* FindProject(const std::string& id);
  const Project* FindProject(const std::string& id) const;
};

}  // namespace devserver
