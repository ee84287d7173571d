// Key/value secrets, their versions, and the open (with values) views.
#include "devserver/json_fields.h"
#include "devserver/records.h"
#include "devserver/secrets_service.h"

namespace devserver::secrets {

namespace {

using platform::json::Value;
using platform::json::Writer;

// Runs f(project, app) for the project and app of the path, under the read lock.
template <class F>
Reply readApp(State& state, Call& call, F&& f) {
  // Lookups run from the outside in, and the first failure becomes the answer without f being
  // called. The references f receives are valid only during the callback, so f has to return a
  // finished Reply and keep none of them.
  return state.Read([&](const Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    const Project& project = *std::get<const Project*>(located);
    auto app = LocateApp(project, call.Param("app_name"));
    if (auto* r = std::get_if<Reply>(&app)) return *r;
    return f(project, *std::get<const App*>(app));
  });
}

// Runs f(secret, version) for the secret of the path and the version the query asks for (the
// latest when none).
template <class F>
Reply readSecret(State& state, Call& call, F&& f) {
  return readApp(state, call, [&](const Project&, const App& app) -> Reply {
    const std::string& name = call.Param("secret_name");
    auto it = app.secrets.find(name);
    if (it == app.secrets.end()) return NotFound("secret " + name + " not found");
    // No version in the query means the latest; "?version=2" goes through Find, and a version that
    // isn't there gives a 404 naming both it and the secret. The reference passed on points into
    // the secret's own versions, which lets WriteSecret recognise the latest by address.
    std::string wanted = call.Query("version");
    const Version* v = wanted.empty() ? &it->second.Latest() : it->second.Find(wanted);
    if (v == nullptr) return NotFound("version " + wanted + " of secret " + name + " not found");
    return f(it->second, *v);
  });
}

// Serves both creation and update: the same request with a known name adds a version instead of
// answering 409 as createApp does. Parsing and name checks come before the write callback, so a
// refused body changes nothing.
Reply createSecret(State& state, Call& call) {
  auto body = JsonBody(call);
  if (auto* r = std::get_if<Reply>(&body)) return *r;
  const Value& doc = std::get<Value>(body);
  std::string name = StringField(doc, "secret_name");
  std::string value = StringField(doc, "secret_value");
  // Secret names are checked by their own rule, stricter than the one for apps: no "-" and no
  // leading digit, so "db-url" and "1st" are both refused.
  if (!ValidSecretName(name)) {
    return BadRequest("invalid secret name \"" + name +
                      "\": use 1 to 64 letters, digits or \"_\", not starting with a digit");
  }
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    auto found = LocateApp(*std::get<Project*>(located), call.Param("app_name"));
    if (auto* r = std::get_if<Reply>(&found)) return *r;
    App& app = *std::get<App*>(found);
    Time now = state.Now();
    Principal who = CallerPrincipal(call);
    // try_emplace leaves an existing secret untouched, so its creation time, creator and earlier
    // versions survive. The fresh Secret passed here is used only when the name is new.
    auto [it, created] = app.secrets.try_emplace(name, Secret{name, now, who, {}, {}, {}, {}});
    // An existing name gets a new version: that is how a secret is updated.
    Secret& secret = it->second;
    // Has to precede the answer: a newly inserted secret has no version until this call, and
    // Latest() below needs one. The new version carries this caller and time, even where someone
    // else created the secret.
    AddVersion(secret, std::move(value), now, who);
    // Written with open false, so the value just stored is not echoed back.
    return Answer("secret", [&](auto& w) { WriteSecret(w, secret, secret.Latest(), false); });
  });
}

// Shows each secret with its latest version and no values. An app without secrets gives an empty
// array.
Reply listSecrets(State& state, Call& call) {
  return readApp(state, call, [](const Project&, const App& app) {
    return Answer("secrets", [&](Writer& w) {
      w.BeginArray();
      for (const auto& [name, s] : app.secrets) WriteSecret(w, s, s.Latest(), false);
      w.EndArray();
    });
  });
}

// The same list as listSecrets but with open true, which adds the latest value of each secret.
Reply openSecrets(State& state, Call& call) {
  return readApp(state, call, [](const Project&, const App& app) {
    return Answer("secrets", [&](Writer& w) {
      w.BeginArray();
      for (const auto& [name, s] : app.secrets) WriteSecret(w, s, s.Latest(), true);
      w.EndArray();
    });
  });
}

// One body for two routes: open is fixed at registration and captured by value. Both routes accept
// the version query, since readSecret handles it.
Reply getSecret(State& state, Call& call, bool open) {
  return readSecret(state, call, [open](const Secret& s, const Version& v) {
    return Answer("secret", [&](Writer& w) { WriteSecret(w, s, v, open); });
  });
}

// Uses readApp rather than readSecret, because it needs the whole secret and not one chosen
// version; a version in the query is ignored here. Versions come out in the order they are stored.
Reply listVersions(State& state, Call& call, bool open) {
  return readApp(state, call, [&](const Project&, const App& app) -> Reply {
    const std::string& name = call.Param("secret_name");
    auto it = app.secrets.find(name);
    if (it == app.secrets.end()) return NotFound("secret " + name + " not found");
    return Answer("versions", [&](Writer& w) {
      w.BeginArray();
      for (const auto& v : it->second.versions) WriteVersion(w, v, open);
      w.EndArray();
    });
  });
}

// Removes the secret with all its versions. Creating the name again afterwards starts a new secret
// with a new creation time and creator.
Reply deleteSecret(State& state, Call& call) {
  return state.Write([&](Store& st) -> Reply {
    auto located = LocateProject(st, call);
    if (auto* r = std::get_if<Reply>(&located)) return *r;
    auto found = LocateApp(*std::get<Project*>(located), call.Param("app_name"));
    if (auto* r = std::get_if<Reply>(&found)) return *r;
    const std::string& name = call.Param("secret_name");
    if (std::get<App*>(found)->secrets.erase(name) == 0) return NotFound("secret " + name + " not found");
    return EmptyAnswer();
  });
}

}  // namespace

// The /secrets and /open paths mirror each other, and the bool passed by each handler alone
// decides whether values are shown, so a route added under /secrets must pass false. The
// placeholders app_name and secret_name are looked up by those exact names in readApp, readSecret
// and the write handlers. State is captured by reference and must outlive the router.
void AddSecretRoutes(Router& router, const ApiContext& api) {
  const std::string a = std::string(kPrefix) + "/apps/{app_name}";
  State& s = api.state;
  AddApiRoute(router, api, "POST", a + "/kv", [&s](Call& c) { return createSecret(s, c); });
  AddApiRoute(router, api, "GET", a + "/secrets", [&s](Call& c) { return listSecrets(s, c); });
  AddApiRoute(router, api, "GET", a + "/secrets/{secret_name}", [&s](Call& c) { return getSecret(s, c, false); });
  AddApiRoute(router, api, "DELETE", a + "/secrets/{secret_name}", [&s](Call& c) { return deleteSecret(s, c); });
  AddApiRoute(router, api, "GET", a + "/secrets/{secret_name}/versions",
              [&s](Call& c) { return listVersions(s, c, false); });
  AddApiRoute(router, api, "GET", a + "/open", [&s](Call& c) { return openSecrets(s, c); });
  AddApiRoute(router, api, "GET", a + "/open/{secret_name}", [&s](Call& c) { return getSecret(s, c, true); });
  AddApiRoute(router, api, "GET", a + "/open/{secret_name}/versions",
              [&s](Call& c) { return listVersions(s, c, true); });
}

}  // namespace devserver::secrets
