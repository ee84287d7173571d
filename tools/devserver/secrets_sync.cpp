// Sync integrations: stored and returned; a forced sync marks the app's secrets as synced.
#include "devserver/json_fields.h"
#include "devserver/records.h"
#include "devserver/secrets_service.h"

namespace devserver::secrets {

namespace {

using platform::json::Value;
using platform::json::Writer;

// The connection details of the body for the kind of integration (only the keys that kind has).
std::map<std::string, std::string> details(const Value& doc, const std::string& type) {
  // Takes only the keys listed for the type that the body really carries; other keys are dropped
  // without an error. A key left out stays absent instead of becoming an empty string, and patch
  // relies on that to leave its stored value alone. A body without the details object gives an
  // empty map.
  std::map<std::string, std::string> out;
  const Value* d = ObjectField(doc, DetailsKey(type));
  if (d == nullptr) return out;
  for (const auto& key : RequestDetailKeys(type)) {
    if (d->Find(key) != nullptr) out[key] = StringField(*d, key);
  }
  return out;
}

// Finds the project and runs f on it under the store's exclusive lock, so nothing can change
// between the lookup and the edit. State::Write saves the store only on a 2xx answer, so f has to
// finish its checks before it changes anything. f must not call Read or Write itself, since the
// lock is not recursive.
template <class F>
Reply writeProject(State& state, Call& call, F&& f) {
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    return f(*std::get<Project*>(located));
  });
}

// Builds the JSON while the caller still holds the lock, because s refers into the store.
Reply answer(const Project& project, const SyncIntegration& s) {
  return Answer("sync_integration", [&](Writer& w) { WriteSyncIntegration(w, project, s); });
}

// Creates only: PUT on a taken name is a conflict. Names are shared by both types, so an aws-sm
// integration named main blocks a gh-repo one named main. Body and name are checked before the
// lock is taken.
Reply put(State& state, Call& call, const std::string& type) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  const Value& doc = std::get<Value>(body);
  std::string name = StringField(doc, "name");
  auto d = details(doc, type);
  if (!ValidResourceName(name)) return BadRequest("invalid sync integration name \"" + name + "\"");
  return writeProject(state, call, [&](Project& project) -> Reply {
    if (project.syncIntegrations.contains(name)) return Conflict("sync integration " + name + " already exists");
    Time now = state.Now();
    Principal who = CallerPrincipal(call);
    auto& s = project.syncIntegrations[name] = SyncIntegration{name, type, std::move(d), now, who, now, who};
    return answer(project, s);
  });
}

Reply patch(State& state, Call& call, const std::string& type) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  auto d = details(std::get<Value>(body), type);
  return writeProject(state, call, [&](Project& project) -> Reply {
    const std::string& name = call.Param("name");
    auto it = project.syncIntegrations.find(name);
    // An integration of the other type counts as missing here, so the gh-repo route cannot change
    // an aws-sm one.
    if (it == project.syncIntegrations.end() || it->second.type != type) {
      return NotFound("sync integration " + name + " not found");
    }
    // Merges key by key: with a and b stored and only b sent, a keeps its value. A body without
    // details still moves the update stamp.
    for (auto& [key, value] : d) it->second.details[key] = value;
    it->second.updatedAt = state.Now();
    it->second.updatedBy = CallerPrincipal(call);
    return answer(project, it->second);
  });
}

Reply list(State& state, Call& call) {
  return state.Read([&](const Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    const Project& project = *std::get<const Project*>(located);
    return Answer("sync_integrations", [&](Writer& w) {
      w.BeginArray();
      for (const auto& [name, s] : project.syncIntegrations) WriteSyncIntegration(w, project, s);
      w.EndArray();
    });
  });
}

Reply get(State& state, Call& call) {
  return state.Read([&](const Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    const Project& project = *std::get<const Project*>(located);
    // Looks up by name alone, so this route answers for either type.
    auto it = project.syncIntegrations.find(call.Param("name"));
    if (it == project.syncIntegrations.end()) return NotFound("sync integration " + call.Param("name") + " not found");
    return answer(project, it->second);
  });
}

Reply remove(State& state, Call& call) {
  return writeProject(state, call, [&](Project& project) -> Reply {
    const std::string& name = call.Param("name");
    if (project.syncIntegrations.erase(name) == 0) return NotFound("sync integration " + name + " not found");
    // Apps hold integrations by name, so the name and its sync status are taken out of every app;
    // otherwise a later integration with this name would appear attached from the start.
    for (auto& [appName, app] : project.apps) {
      std::erase(app.syncIntegrations, name);
      for (auto& [secretName, secret] : app.secrets) ClearSyncStatus(secret, name);
    }
    return EmptyAnswer();
  });
}

Reply forceSync(State& state, Call& call) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  const Value& doc = std::get<Value>(body);
  std::string appName = StringField(doc, "app_name");
  std::string integration = StringField(doc, "sync_integration_name");
  std::string operation = StringField(doc, "operation");
  // An omitted operation means UPLOAD. The comparison is case-sensitive, so upload in lower case
  // gets a 400.
  if (operation.empty()) operation = "UPLOAD";
  if (operation != "UPLOAD" && operation != "PURGE") return BadRequest("operation must be UPLOAD or PURGE");
  return writeProject(state, call, [&](Project& project) -> Reply {
    auto found = LocateApp(project, appName);
    if (auto* r = std::get_if<Reply>(&found)) return *r;
    App& app = *std::get<App*>(found);
    // An unknown integration is a 404, while a known one that the app does not list is a failed
    // precondition, so the order of the two checks decides the answer.
    if (!project.syncIntegrations.contains(integration))
      return NotFound("sync integration " + integration + " not found");
    if (std::find(app.syncIntegrations.begin(), app.syncIntegrations.end(), integration) ==
        app.syncIntegrations.end()) {
      return RpcError(400, Code::FailedPrecondition,
                      "sync integration " + integration + " is not attached to app " + appName);
    }
    // Read once so that all secrets of the app carry the same sync time. The loop only records a
    // status, and an app without secrets still gets the empty success answer.
    Time now = state.Now();
    for (auto& [name, secret] : app.secrets) {
      SetSyncStatus(secret, integration, {operation == "UPLOAD" ? "SYNCED" : "PURGED", "", now});
    }
    return EmptyAnswer();
  });
}

}  // namespace

void AddSyncRoutes(Router& router, const ApiContext& api) {
  const std::string p = std::string(kPrefix) + "/sync";
  // The handlers keep a reference to the State itself, not to the api parameter, so the State must
  // outlive them.
  State& s = api.state;
  AddApiRoute(router, api, "PUT", p + "/aws-sm", [&s](Call& c) { return put(s, c, "aws-sm"); });
  AddApiRoute(router, api, "PATCH", p + "/aws-sm/{name}", [&s](Call& c) { return patch(s, c, "aws-sm"); });
  AddApiRoute(router, api, "PUT", p + "/gh-repo", [&s](Call& c) { return put(s, c, "gh-repo"); });
  AddApiRoute(router, api, "PATCH", p + "/gh-repo/{name}", [&s](Call& c) { return patch(s, c, "gh-repo"); });
  AddApiRoute(router, api, "GET", p + "/integrations", [&s](Call& c) { return list(s, c); });
  AddApiRoute(router, api, "GET", p + "/integrations/{name}", [&s](Call& c) { return get(s, c); });
  AddApiRoute(router, api, "DELETE", p + "/integrations/{name}", [&s](Call& c) { return remove(s, c); });
  AddApiRoute(router, api, "POST", p + "/force", [&s](Call& c) { return forceSync(s, c); });
}

}  // namespace devserver::secrets

namespace devserver {

void AddSecretsRoutes(Router& router, const ApiContext& api) {
  secrets::AddAppRoutes(router, api);
  secrets::AddSecretRoutes(router, api);
  secrets::AddSyncRoutes(router, api);
}

}  // namespace devserver
