// Apps: create, get, list, update, delete.
#include "devserver/json_fields.h"
#include "devserver/records.h"
#include "devserver/secrets_service.h"

namespace devserver::secrets {

namespace {

using platform::json::Value;

// The body is parsed and the name checked before state.Write, so a bad request never enters the
// write callback. Inside it come the project lookup, the duplicate check and the insert, all in
// one callback, so no other write can take the name in between.
Reply createApp(State& state, Call& call) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  const Value& doc = std::get<Value>(body);
  std::string name = StringField(doc, "name");
  std::string description = StringField(doc, "description");
  std::vector<std::string> syncs = StringListField(doc, "sync_integrations");
  if (!ValidResourceName(name)) {
    return BadRequest("invalid app name \"" + name +
                      "\": use 1 to 64 letters, digits, \"-\" or \"_\", starting with a letter or digit");
  }
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    Project& project = *std::get<Project*>(located);
    // Must come before the assignment below, since operator[] would find the existing app and
    // overwrite it along with its secrets.
    if (project.apps.contains(name)) return Conflict("app " + name + " already exists");
    Time now = state.Now();
    Principal who = CallerPrincipal(call);
    // One time and one principal fill both the created and the updated fields, so a new app shows
    // them equal. The last member starts empty.
    App& app = project.apps[name] = App{name, description, now, who, now, who, syncs, {}};
    return Answer("app", [&](auto& w) { WriteApp(w, project, app); });
  });
}

// The answer is encoded inside the read callback because project and app point into the store. A
// missing project and a missing app each return the reply their lookup made.
Reply getApp(State& state, Call& call) {
  return state.Read([&](const Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    const Project& project = *std::get<const Project*>(located);
    auto app = LocateApp(project, call.Param("name"));
    if (auto* r = std::get_if<Reply>(&app)) return *r;
    return Answer("app", [&](auto& w) { WriteApp(w, project, *std::get<const App*>(app)); });
  });
}

Reply listApps(State& state, Call& call) {
  return state.Read([&](const Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    const Project& project = *std::get<const Project*>(located);
    // A project without apps gives an empty array, not a 404. There is no paging here: the answer
    // holds all the project's apps.
    return Answer("apps", [&](auto& w) {
      w.BeginArray();
      for (const auto& [name, app] : project.apps) WriteApp(w, project, app);
      w.EndArray();
    });
  });
}

// A partial update: only fields present in the body change. The name is not read from the body, so
// an app cannot be renamed this way.
Reply updateApp(State& state, Call& call) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  const Value& doc = std::get<Value>(body);
  // Presence is recorded apart from the value, since an absent description and an empty one both
  // read as "". Sending "description":"" therefore clears it, while leaving it out keeps the old
  // text.
  bool setDescription = doc.Find("description") != nullptr;
  std::string description = StringField(doc, "description");
  bool setSyncs = HasField(doc, "sync_integrations");
  std::vector<std::string> syncs = StringListField(doc, "sync_integrations");
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    Project& project = *std::get<Project*>(located);
    auto found = LocateApp(project, call.Param("name"));
    if (auto* r = std::get_if<Reply>(&found)) return *r;
    App& app = *std::get<App*>(found);
    if (setDescription) app.description = description;
    if (setSyncs) app.syncIntegrations = syncs;
    // The update stamp moves even when the body names neither field, so an empty object still
    // counts as an update.
    app.updatedAt = state.Now();
    app.updatedBy = CallerPrincipal(call);
    return Answer("app", [&](auto& w) { WriteApp(w, project, app); });
  });
}

Reply deleteApp(State& state, Call& call) {
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    Project& project = *std::get<Project*>(located);
    // erase returns the number removed, which makes it both the lookup and the deletion. Deleting
    // the same app twice gives 404 the second time. Its secrets go with it, as they are held
    // inside the app.
    if (project.apps.erase(call.Param("name")) == 0) return NotFound("app " + call.Param("name") + " not found");
    return EmptyAnswer();
  });
}

}  // namespace

// The handlers capture the State itself by reference, so it must outlive the router. The {name}
// placeholder is what the handlers read through call.Param("name"); the two must be renamed
// together.
void AddAppRoutes(Router& router, const ApiContext& api) {
  const std::string p = kPrefix;
  State& s = api.state;
  AddApiRoute(router, api, "GET", p + "/apps", [&s](Call& c) { return listApps(s, c); });
  AddApiRoute(router, api, "POST", p + "/apps", [&s](Call& c) { return createApp(s, c); });
  AddApiRoute(router, api, "GET", p + "/apps/{name}", [&s](Call& c) { return getApp(s, c); });
  AddApiRoute(router, api, "PATCH", p + "/apps/{name}", [&s](Call& c) { return updateApp(s, c); });
  AddApiRoute(router, api, "DELETE", p + "/apps/{name}", [&s](Call& c) { return deleteApp(s, c); });
}

}  // namespace devserver::secrets
