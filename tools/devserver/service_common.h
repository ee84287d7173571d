#pragma once

#include <string>
#include <variant>

#include "devserver/router.h"
#include "devserver/state.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace devserver {

// What the route tables of the API services need.
struct ApiContext {
  State& state;
  Guard authenticate;
};

// Registers an authenticated API route whose handler may throw FieldError for a malformed body
// field; that becomes a 400 with an RPC status body.
void AddApiRoute(Router& router, const ApiContext& api, std::string method, const std::string& pattern,
                 Handler handler);

// The request body as a JSON object: an empty body counts as {}; another content type than JSON
// gives 415, malformed JSON or a non-object 400.
std::variant<platform::json::Value, Reply> JsonBody(const Call& call);

// The principal recorded as created_by/updated_by for the caller.
Principal CallerPrincipal(const Call& call);

// A 200 answer whose body is one object with one key, written by f into the Writer.
template <class F>
Reply Answer(const char* key, F&& f) {
  platform::json::Writer w(false);
  w.BeginObject().Key(key);
  f(w);
  w.EndObject();
  return JsonReply(200, w.Take());
}

// The free-form empty answer of delete operations.
Reply EmptyAnswer();

// Name rules: apps and sync integrations take letters, digits, "-" and "_" (1 to 64, starting
// with a letter or digit); secrets are environment-variable names (1 to 64 letters, digits and
// "_", not starting with a digit), since `run` injects them as such.
bool ValidResourceName(const std::string& name);
bool ValidSecretName(const std::string& name);

}  // namespace devserver
