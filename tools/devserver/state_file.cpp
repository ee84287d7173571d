/*
 * Turns the whole store into one JSON document and back, and makes the default and bulk data.
 * ParseStore serves both seeds and saved state: Reader walks down from organizations through
 * projects and apps to secrets and versions, and a FieldError on the way fails the whole parse.
 * SerializeStore writes the same nesting through the write helpers, so a key changed on one side
 * must be changed on the other.
 */
#include "devserver/state_file.h"

#include <fmt/format.h>

#include "devserver/crypto.h"
#include "devserver/json_fields.h"
#include "devserver/records.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace devserver {

using platform::json::Value;
using platform::json::Writer;

namespace {

// now and seeder stand in for times and authors the document leaves out, so a hand-written seed
// needs little more than names.
struct Reader {
  Time now;
  Principal seeder;

  Time time(const Value& obj, const char* key) const {
    std::string text = StringField(obj, key);
    if (text.empty()) return now;
    auto t = ParseTime(text);
    if (!t) throw FieldError("invalid value for field \"" + std::string(key) + "\": " + t.error().Text());
    return *t;
  }

  Principal principal(const Value& obj, const char* key) const {
    const Value* p = ObjectField(obj, key);
    if (p == nullptr) return seeder;
    return {StringField(*p, "email"), StringField(*p, "name"), StringField(*p, "type")};
  }

  // An absent field and an empty one fail alike, with a message such as: an app without "name".
  static std::string required(const Value& obj, const char* key, const char* what) {
    std::string s = StringField(obj, key);
    if (s.empty()) throw FieldError(std::string(what) + " without \"" + key + "\"");
    return s;
  }

  // A fresh record with the name v must have; v must be an object, and what names it in messages.
  template <class Record>
  static Record named(const Value& v, const char* what) {
    RequireObject(v, what);
    Record r;
    r.name = required(v, "name", what);
    return r;
  }

  // The change stamps of an app or a sync integration, read in this order.
  template <class Record>
  void stamp(const Value& v, Record& r) const {
    r.createdAt = time(v, "created_at");
    r.createdBy = principal(v, "created_by");
    r.updatedAt = time(v, "updated_at");
    r.updatedBy = principal(v, "updated_by");
  }

  // Reads each item of obj's array key with read and files it in into under its name. Where
  // kind is given, a name met twice fails ("app web appears twice"); elsewhere the later item
  // takes the earlier's place.
  template <class Map, class Read>
  static void fileByName(const Value& obj, const char* key, Map& into, const Read& read, const char* kind = nullptr) {
    const auto* items = ArrayField(obj, key);
    if (items == nullptr) return;
    for (const auto& item : *items) {
      auto record = read(item);
      if (kind != nullptr && into.contains(record.name))
        throw FieldError(std::string(kind) + " " + record.name + " appears twice");
      // Copied first, because record.name can no longer be relied on once record is moved from.
      std::string name = record.name;
      into[name] = std::move(record);
    }
  }

  Version version(const Value& v, std::int64_t number) const {
    // A version may be a bare string: "abc" as the first item becomes version 1 with the value
    // abc, stamped with now and seeder.
    if (v.kind() == Value::Kind::String) return {number, v.Text(), now, seeder};
    RequireObject(v, "a secret version");
    return {number, StringField(v, "value"), time(v, "created_at"), principal(v, "created_by")};
  }

  Secret secret(const Value& v) const {
    RequireObject(v, "a secret");
    Secret s{required(v, "name", "a secret"), time(v, "created_at"), principal(v, "created_by"), {}, {}, {}, {}};
    // The versions array goes before a plain value. Numbers are not stored but follow from the
    // position: the vector's size is 0 at the first item, giving 1, and 1 at the second, giving 2.
    // Without the array, value becomes version 1 with the secret's own stamps. An empty array is
    // refused below.
    if (const auto* versions = ArrayField(v, "versions")) {
      for (const auto& item : *versions)
        s.versions.push_back(version(item, static_cast<std::int64_t>(s.versions.size()) + 1));
    } else {
      s.versions.push_back({1, StringField(v, "value"), s.createdAt, s.createdBy});
    }
    if (s.versions.empty()) throw FieldError("secret " + s.name + " has no versions");
    if (const Value* statuses = ObjectField(v, "sync_status")) {
      for (const auto& [name, st] : statuses->Members()) {
        RequireObject(st, "a sync status");
        s.syncStatus[name] = {StringField(st, "status"), StringField(st, "last_error_code"), time(st, "updated_at")};
      }
    }
    // Comes after versions and statuses are filled in, since the wire forms are not in the
    // document and have to be rebuilt from the finished secret.
    RefreshWireForms(s);
    return s;
  }

  App app(const Value& v) const {
    auto a = named<App>(v, "an app");
    a.description = StringField(v, "description");
    stamp(v, a);
    a.syncIntegrations = StringListField(v, "sync_integrations");
    fileByName(v, "secrets", a.secrets, [this](const Value& item) { return secret(item); });
    return a;
  }

  SyncIntegration sync(const Value& v) const {
    auto s = named<SyncIntegration>(v, "a sync integration");
    s.type = StringField(v, "type");
    stamp(v, s);
    if (s.type != "aws-sm" && s.type != "gh-repo")
      throw FieldError("sync integration " + s.name + " has an unknown type");
    if (const Value* details = ObjectField(v, "details")) {
      // Unlike the API, which takes only the keys of the type, this keeps every key given. Values
      // go through StringField like other text fields.
      for (const auto& [key, value] : details->Members()) s.details[key] = StringField(*details, key);
    }
    return s;
  }

  Project project(const Value& v, const std::string& orgId) const {
    RequireObject(v, "a project");
    std::string id = StringField(v, "id");
    // A project without an id gets a new random one at each parse. Its organization comes from the
    // nesting, so no field is read for it.
    Project p{id.empty() ? RandomUuid() : id,
              required(v, "name", "a project"),
              StringField(v, "description"),
              orgId,
              time(v, "created_at"),
              {},
              {}};
    fileByName(
        v, "apps", p.apps, [this](const Value& item) { return app(item); }, "app");
    fileByName(v, "sync_integrations", p.syncIntegrations, [this](const Value& item) { return sync(item); });
    return p;
  }

  Store store(const Value& doc) const {
    RequireObject(doc, "the seed");
    Store st;
    const auto* orgs = ArrayField(doc, "organizations");
    // A document without organizations is valid and gives an empty store.
    if (orgs == nullptr) return st;
    for (const auto& o : *orgs) {
      RequireObject(o, "an organization");
      std::string id = StringField(o, "id");
      Organization org{id.empty() ? RandomUuid() : id, required(o, "name", "an organization"), StringField(o, "owner"),
                       time(o, "created_at")};
      if (st.FindOrganization(org.id)) throw FieldError("organization " + org.id + " appears twice");
      st.organizations.push_back(org);
      if (const auto* projects = ArrayField(o, "projects")) {
        for (const auto& item : *projects) {
          Project p = project(item, org.id);
          // Project IDs must be unique across all organizations, not just within one.
          if (st.FindProject(p.id)) throw FieldError("project " + p.id + " appears twice");
          // Projects go into one flat list in document order; Server::Start takes the front one as
          // its default.
          st.projects.push_back(std::move(p));
        }
      }
    }
    return st;
  }
};

void writeTime(Writer& w, const char* key, Time t) { w.Key(key).String(FormatTime(t)); }

void writePrincipal(Writer& w, const char* key, const Principal& p) {
  w.Key(key);
  WritePrincipal(w, p);
}

// Leaves out what the reader works out again: the secrets' wire forms and the version numbers.
// Since those numbers come from the array order, versions must be written in number order.
void writeApp(Writer& w, const App& a) {
  w.BeginObject().Key("name").String(a.name).Key("description").String(a.description);
  writeTime(w, "created_at", a.createdAt);
  writePrincipal(w, "created_by", a.createdBy);
  writeTime(w, "updated_at", a.updatedAt);
  writePrincipal(w, "updated_by", a.updatedBy);
  w.Key("sync_integrations").BeginArray();
  for (const auto& s : a.syncIntegrations) w.String(s);
  w.EndArray().Key("secrets").BeginArray();
  for (const auto& [name, s] : a.secrets) {
    w.BeginObject().Key("name").String(name);
    writeTime(w, "created_at", s.createdAt);
    writePrincipal(w, "created_by", s.createdBy);
    w.Key("versions").BeginArray();
    for (const auto& v : s.versions) {
      w.BeginObject().Key("value").String(v.value);
      writeTime(w, "created_at", v.createdAt);
      writePrincipal(w, "created_by", v.createdBy);
      w.EndObject();
    }
    w.EndArray().Key("sync_status").BeginObject();
    for (const auto& [key, st] : s.syncStatus) {
      w.Key(key).BeginObject().Key("status").String(st.status).Key("last_error_code").String(st.lastErrorCode);
      writeTime(w, "updated_at", st.updatedAt);
      w.EndObject();
    }
    w.EndObject().EndObject();
  }
  w.EndArray().EndObject();
}

// No organization ID is written; SerializeStore nests the project under its organization instead.
void writeProject(Writer& w, const Project& p) {
  w.BeginObject().Key("id").String(p.id).Key("name").String(p.name).Key("description").String(p.description);
  writeTime(w, "created_at", p.createdAt);
  w.Key("apps").BeginArray();
  for (const auto& [name, a] : p.apps) writeApp(w, a);
  w.EndArray().Key("sync_integrations").BeginArray();
  for (const auto& [name, s] : p.syncIntegrations) {
    w.BeginObject().Key("name").String(s.name).Key("type").String(s.type).Key("details").BeginObject();
    for (const auto& [key, value] : s.details) w.Key(key).String(value);
    w.EndObject();
    writeTime(w, "created_at", s.createdAt);
    writePrincipal(w, "created_by", s.createdBy);
    writeTime(w, "updated_at", s.updatedAt);
    writePrincipal(w, "updated_by", s.updatedBy);
    w.EndObject();
  }
  w.EndArray().EndObject();
}

}  // namespace

platform::Result<Store> ParseStore(const std::string& json, Time now, const Principal& seeder) {
  auto doc = platform::json::Parse(json);
  if (!doc) return platform::Fail(doc.error());
  // Errors inside Reader come as exceptions and become a Result here, so callers get either a
  // complete store or an error.
  try {
    return Reader{now, seeder}.store(*doc);
  } catch (const FieldError& e) {
    return platform::Fail(platform::NewError(e.what()));
  }
}

std::string SerializeStore(const Store& store) {
  Writer w(false);
  w.BeginObject().Key("organizations").BeginArray();
  for (const auto& o : store.organizations) {
    w.BeginObject().Key("id").String(o.id).Key("name").String(o.name).Key("owner").String(o.owner);
    writeTime(w, "created_at", o.createdAt);
    w.Key("projects").BeginArray();
    // Picks the organization's projects out of the flat list; one whose organizationId matches no
    // organization is not written.
    for (const auto& p : store.projects) {
      if (p.organizationId == o.id) writeProject(w, p);
    }
    w.EndArray().EndObject();
  }
  w.EndArray().EndObject();
  return w.Take();
}

Store DefaultStore(Time now, const Principal& seeder) {
  Store st;
  // The organization is pushed first, because the project takes its random ID from the list.
  st.organizations.push_back({RandomUuid(), "dev-organization", seeder.email, now});
  st.projects.push_back(
      {RandomUuid(), "dev-project", "Project of the development server", st.organizations.front().id, now, {}, {}});
  return st;
}

void AddBulkSecrets(Store& store, const BulkSeed& bulk, Time now, const Principal& seeder) {
  // A count of zero or a store without projects leaves everything as it is; otherwise only the
  // first project is filled.
  if (bulk.secrets == 0 || store.projects.empty()) return;
  Project& p = store.projects.front();
  // The index operator creates the app when it is missing, and the empty name tells such a new
  // entry from a seeded one, which keeps its fields and other secrets.
  App& app = p.apps[bulk.app];
  if (app.name.empty()) app = App{bulk.app, "bulk-seeded secrets", now, seeder, now, seeder, {}, {}};
  for (std::size_t i = 0; i < bulk.secrets; ++i) {
    std::string name = fmt::format("BULK_{:05}", i);
    std::string value = fmt::format("value-{:05}-", i);
    // Brings the value to exactly valueBytes: with 16, item 7 is value-00007-xxxx, and with fewer
    // than 12 the text is cut off.
    value.resize(bulk.valueBytes, 'x');
    // A seeded secret of the same name, such as BULK_00007, is replaced by one without versions
    // before AddVersion gives it its value.
    Secret& s = app.secrets[name] = Secret{name, now, seeder, {}, {}, {}, {}};
    AddVersion(s, std::move(value), now, seeder);
  }
}

}  // namespace devserver
