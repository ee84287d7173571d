/*
 * Keeps the list of fault rules and converts it from and to JSON. Parsed rules enter through Add,
 * and Take then picks the rule for a request and uses up one of its matches. One mutex covers the
 * list and the id counter, and rules are handed out as copies, so a caller never holds a reference
 * into the list.
 */
#include "devserver/faults.h"

#include "devserver/json_fields.h"
#include "devserver/url_text.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace devserver {

using platform::json::Value;

std::string Faults::Add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // The counter is not reset by Clear, so an id is not given out twice by the same instance.
  rule.id = "fault-" + std::to_string(next_++);
  rules_.push_back(std::move(rule));
  return rules_.back().id;
}

void Faults::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::vector<FaultRule> Faults::List() const {
  std::lock_guard lock(mutex_);
  return rules_;
}

std::optional<FaultRule> Faults::Take(std::string_view method, std::string_view path) {
  std::lock_guard lock(mutex_);
  // Rules are tried in the order they were added, so an earlier broad rule hides a later, narrower
  // one until its uses run out.
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    bool anyMethod = it->method.empty() || it->method == "*";
    if ((!anyMethod && it->method != method) || !GlobMatch(it->path, path)) continue;
    // Copied first, because erase destroys the entry. With times 2, the first call returns a copy
    // saying 2 and leaves 1, and the second returns 1 and removes the rule. With times 0 the count
    // is not touched and the rule stays.
    FaultRule taken = *it;
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    return taken;
  }
  return std::nullopt;
}

namespace {

std::int64_t number(const Value& obj, const char* key, std::int64_t fallback) {
  const Value* v = obj.Find(key);
  if (v == nullptr || v->IsNull()) return fallback;
  if (v->kind() != Value::Kind::Number) throw FieldError(std::string("\"") + key + "\" must be a number");
  try {
    std::size_t used = 0;
    std::int64_t n = std::stoll(v->Text(), &used);
    // stoll stops at the first character it can't use: for 1.5 it reads one of three characters,
    // so the sizes differ and the value is refused instead of being cut to 1.
    if (used != v->Text().size() || n < 0) throw FieldError(std::string("\"") + key + "\" must be a whole number >= 0");
    return n;
  } catch (const std::logic_error&) {
    throw FieldError(std::string("\"") + key + "\" must be a whole number >= 0");
  }
}

FaultRule rule(const Value& v) {
  RequireObject(v, "a fault rule");
  FaultRule r;
  r.method = StringField(v, "method");
  r.path = StringField(v, "path");
  if (r.path.empty()) throw FieldError("a fault rule needs a \"path\"");
  r.status = static_cast<int>(number(v, "status", 0));
  if (r.status != 0 && (r.status < 100 || r.status > 599)) throw FieldError("\"status\" must be an HTTP status");
  if (const Value* body = v.Find("body"); body && !body->IsNull()) {
    r.body = body->kind() == Value::Kind::String ? body->Text() : body->Serialize(false);
  }
  // A missing or empty type leaves the default of FaultRule in place.
  if (std::string type = StringField(v, "content_type"); !type.empty()) r.contentType = type;
  r.delay = std::chrono::milliseconds(number(v, "delay_ms", 0));
  std::string action = StringField(v, "action");
  if (action == "close") {
    r.action = FaultRule::Action::Close;
  } else if (action == "truncate") {
    r.action = FaultRule::Action::Truncate;
  } else if (!action.empty() && action != "respond") {
    throw FieldError("\"action\" must be respond, close or truncate");
  }
  // An explicit 0 keeps nothing of the body, while an absent key leaves keepBytes empty and so
  // selects the default.
  if (HasField(v, "keep_bytes")) r.keepBytes = static_cast<std::size_t>(number(v, "keep_bytes", 0));
  r.times = static_cast<int>(number(v, "times", 0));
  return r;
}

const char* actionName(FaultRule::Action a) {
  switch (a) {
    case FaultRule::Action::Close:
      return "close";
    case FaultRule::Action::Truncate:
      return "truncate";
    case FaultRule::Action::Respond:
      break;
  }
  return "respond";
}

}  // namespace

platform::Result<std::vector<FaultRule>> ParseFaultRules(std::string_view json) {
  auto doc = platform::json::Parse(json);
  if (!doc) return platform::Fail(platform::Wrap("malformed fault rules: %w", doc.error()));
  try {
    std::vector<FaultRule> rules;
    const Value* list = &*doc;
    // An object without "rules" is taken as a rule itself. The pointer leads into doc, which must
    // outlive the loop below.
    if (doc->kind() == Value::Kind::Object && doc->Find("rules") != nullptr) list = doc->Find("rules");
    if (list->kind() == Value::Kind::Array) {
      for (const auto& item : list->Items()) rules.push_back(rule(item));
    } else {
      rules.push_back(rule(*list));
    }
    // An empty array gets here too and gives an empty list, not an error.
    return rules;
  } catch (const FieldError& e) {
    return platform::Fail(platform::NewError(e.what()));
  }
}

// The output can be given to ParseFaultRules again, which ignores the ids. times shows the matches
// still left, not the number first asked for.
std::string SerializeFaultRules(const std::vector<FaultRule>& rules) {
  platform::json::Writer w(false);
  w.BeginObject().Key("rules").BeginArray();
  for (const auto& r : rules) {
    w.BeginObject().Key("id").String(r.id).Key("method").String(r.method).Key("path").String(r.path);
    w.Key("status").Int(r.status).Key("body").String(r.body).Key("content_type").String(r.contentType);
    w.Key("delay_ms").Int(r.delay.count()).Key("action").String(actionName(r.action));
    if (r.keepBytes) w.Key("keep_bytes").Int(static_cast<std::int64_t>(*r.keepBytes));
    w.Key("times").Int(r.times).EndObject();
  }
  w.EndArray().EndObject();
  return w.Take();
}

}  // namespace devserver
