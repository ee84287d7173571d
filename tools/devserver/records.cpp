/*
 * Turns store records into JSON by streaming keys straight into a Writer, so the order of the
 * calls is the order of the keys on the wire. Small helpers carry the shared rules: empty strings
 * and empty principals lose their key, while times are written unconditionally. The public
 * functions build on them and nest: a secret contains one version, and an app or integration
 * contains a location derived from its project. A secret's latest version can skip the encoding
 * and reuse JSON held on the secret. Nothing here locks or copies records, so the caller must keep
 * them alive and unchanged during the call.
 */
#include "devserver/records.h"

namespace devserver {

using platform::json::Writer;

namespace {

// Writes key and value together or not at all, so a reader of the JSON cannot tell an empty field
// from an unset one.
void optional(Writer& w, const char* key, std::string_view value) {
  if (!value.empty()) w.Key(key).String(value);
}

bool empty(const Principal& p) { return p.email.empty() && p.name.empty() && p.type.empty(); }

// Tests for emptiness before writing the key, because WritePrincipal opens its object regardless
// and would leave "{}" behind.
void principal(Writer& w, const char* key, const Principal& p) {
  if (empty(p)) return;
  w.Key(key);
  WritePrincipal(w, p);
}

// Only the two ids come from the project. The region is the same constant for each record,
// whatever the project.
void location(Writer& w, const Project& project) {
  w.Key("location").BeginObject();
  w.Key("organization_id").String(project.organizationId).Key("project_id").String(project.id);
  w.Key("region").BeginObject().Key("provider").String("aws").Key("region").String("us-east-1").EndObject();
  w.EndObject();
}

void time(Writer& w, const char* key, Time t) { w.Key(key).String(FormatTime(t)); }

}  // namespace

void WritePrincipal(Writer& w, const Principal& p) {
  w.BeginObject();
  optional(w, "email", p.email);
  optional(w, "name", p.name);
  optional(w, "type", p.type);
  w.EndObject();
}

void WriteApp(Writer& w, const Project& project, const App& app) {
  w.BeginObject();
  time(w, "created_at", app.createdAt);
  principal(w, "created_by", app.createdBy);
  optional(w, "description", app.description);
  location(w, project);
  optional(w, "name", app.name);
  // Unlike the optional strings, this array is written even when the app has no integrations, as
  // [].
  w.Key("sync_integrations").BeginArray();
  for (const auto& s : app.syncIntegrations) w.String(s);
  w.EndArray();
  time(w, "updated_at", app.updatedAt);
  principal(w, "updated_by", app.updatedBy);
  w.EndObject();
}

// The number goes out as a string, so version 3 becomes "version":"3". With open set, an empty
// value still drops the "value" key.
void WriteVersion(Writer& w, const Version& v, bool open) {
  w.BeginObject();
  time(w, "created_at", v.createdAt);
  principal(w, "created_by", v.createdBy);
  w.Key("type").String("kv");
  if (open) optional(w, "value", v.value);
  w.Key("version").String(std::to_string(v.number));
  w.EndObject();
}

// Picks between ready JSON and a fresh encoding. The test compares addresses, not numbers, so
// version must be a reference into this secret's own versions; a copy of the latest one would take
// the slower path. An older version, or a ready string that is still empty, is encoded from the
// fields.
void WriteSecret(Writer& w, const Secret& secret, const Version& version, bool open) {
  const std::string& ready = open ? secret.latestOpenJson : secret.latestJson;
  if (&version == &secret.Latest() && !ready.empty()) {
    w.Raw(ready);
  } else {
    WriteSecretRecord(w, secret, version, open);
  }
}

void WriteSecretRecord(Writer& w, const Secret& secret, const Version& version, bool open) {
  w.BeginObject();
  time(w, "created_at", secret.createdAt);
  principal(w, "created_by", secret.createdBy);
  // This is the secret's newest number even when another version is being written: asking for
  // version 1 of 3 gives "latest_version":"3" beside a version object numbered "1".
  w.Key("latest_version").String(std::to_string(secret.Latest().number));
  optional(w, "name", secret.name);
  if (!secret.syncStatus.empty()) {
    w.Key("sync_status").BeginObject();
    for (const auto& [name, st] : secret.syncStatus) {
      w.Key(name).BeginObject();
      optional(w, "last_error_code", st.lastErrorCode);
      optional(w, "status", st.status);
      time(w, "updated_at", st.updatedAt);
      w.EndObject();
    }
    w.EndObject();
  }
  w.Key("version");
  WriteVersion(w, version, open);
  w.EndObject();
}

// Leaves out access_key_id, secret_access_key and token, which RequestDetailKeys accepts, so
// stored credentials do not reach an answer. Any type other than "aws-sm" gets the GitHub list.
// The vectors are function statics, so the returned reference stays valid after the call.
const std::vector<std::string>& PublicDetailKeys(const std::string& type) {
  static const std::vector<std::string> aws{"external_id", "region", "role_arn"};
  static const std::vector<std::string> gh{"installation_id", "owner", "repository"};
  return type == "aws-sm" ? aws : gh;
}

// The public keys plus the credentials, in sorted order. A key added here but not to
// PublicDetailKeys is accepted without ever being shown by WriteSyncIntegration.
const std::vector<std::string>& RequestDetailKeys(const std::string& type) {
  static const std::vector<std::string> aws{"access_key_id", "external_id", "region", "role_arn", "secret_access_key"};
  static const std::vector<std::string> gh{"installation_id", "owner", "repository", "token"};
  return type == "aws-sm" ? aws : gh;
}

std::string DetailsKey(const std::string& type) {
  return type == "aws-sm" ? "aws_sm_connection_details" : "gh_repo_connection_details";
}

void WriteSyncIntegration(Writer& w, const Project& project, const SyncIntegration& s) {
  w.BeginObject();
  // Called once per known type, at the place where that type's key sorts: "aws_sm_..." before
  // "created_at", "gh_repo_..." after "created_by". The call whose type doesn't match writes
  // nothing, so at most one details object appears. Absent or empty details are left out of it.
  auto details = [&](const std::string& type) {
    if (s.type != type) return;
    w.Key(DetailsKey(type)).BeginObject();
    for (const auto& key : PublicDetailKeys(type)) {
      auto it = s.details.find(key);
      if (it != s.details.end()) optional(w, key.c_str(), it->second);
    }
    w.EndObject();
  };
  details("aws-sm");
  time(w, "created_at", s.createdAt);
  principal(w, "created_by", s.createdBy);
  details("gh-repo");
  location(w, project);
  optional(w, "name", s.name);
  w.Key("type").String(s.type);
  time(w, "updated_at", s.updatedAt);
  principal(w, "updated_by", s.updatedBy);
  w.EndObject();
}

namespace {

// What an organization and a project share, in key order around the part that is each's own (an
// organization's owner, a project's parent), written by own.
struct Container {
  Time createdAt;
  std::string_view description;  // a project's; empty for an organization
  std::string_view id;
  std::string_view name;
};

// The own callback runs between "name" and "state" because "owner" and "parent" both sort there.
// It must leave the Writer inside the same object, with whatever it opened closed again. The views
// in Container borrow from the record, which has to outlive the call.
template <class Own>
void writeContainer(Writer& w, const Container& c, const Own& own) {
  w.BeginObject();
  time(w, "createdAt", c.createdAt);
  optional(w, "description", c.description);
  optional(w, "id", c.id);
  optional(w, "name", c.name);
  own();
  w.Key("state").String("ACTIVE");
  w.EndObject();
}

}  // namespace

void WriteOrganization(Writer& w, const Organization& org) {
  writeContainer(w, {org.createdAt, "", org.id, org.name}, [&] {
    // An organization without an owner gets no "owner" key at all, rather than an object with an
    // empty user.
    if (!org.owner.empty()) w.Key("owner").BeginObject().Key("user").String(org.owner).EndObject();
  });
}

void WriteProject(Writer& w, const Project& project) {
  writeContainer(w, {project.createdAt, project.description, project.id, project.name}, [&] {
    w.Key("parent")
        .BeginObject()
        .Key("id")
        .String(project.organizationId)
        .Key("type")
        .String("ORGANIZATION")
        .EndObject();
  });
}

}  // namespace devserver
