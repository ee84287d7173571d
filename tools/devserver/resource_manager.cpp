/*
 * Answers list and get requests for organizations and projects, and registers the API's remaining
 * operations as 501 answers. A list handler first turns the query into a Page or a 400, then
 * collects pointers to the matching records and encodes one slice of them with neighbouring page
 * tokens. The pointers lead into the store, so collecting and encoding both happen inside the same
 * State::Read callback. Tokens are plain offsets and hold no snapshot: items added or removed
 * between two requests shift the pages.
 */
#include "devserver/resource_manager.h"

#include <charconv>

#include "devserver/crypto.h"
#include "devserver/records.h"

namespace devserver {

namespace {

using platform::json::Writer;

constexpr const char* kPrefix = "/resource-manager/2019-12-10";
constexpr int kMaxPageSize = 1000;

struct Page {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Accepts only text that is a number from start to end: "12" gives 12, while "", "-1", "12x" and a
// value too large for size_t give nullopt.
std::optional<std::size_t> parseNumber(std::string_view text) {
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Must stay the inverse of the decoding in requestedPage, which checks for the same "offset:"
// prefix.
std::string pageToken(std::size_t offset) { return Base64UrlEncode("offset:" + std::to_string(offset)); }

// The page a list request asks for, or the 400 answer.
std::variant<Page, Reply> requestedPage(const Call& call, int defaultSize) {
  Page page{0, static_cast<std::size_t>(defaultSize)};
  if (std::string size = call.Query("pagination.page_size"); !size.empty()) {
    auto n = parseNumber(size);
    if (!n) return BadRequest("invalid pagination.page_size " + size);
    // A size of 0 means the default, as if it had been left out. Larger requests are capped
    // without an error, so 5000 gives pages of 1000.
    if (*n > 0) page.size = std::min<std::size_t>(*n, kMaxPageSize);
  }
  std::string token = call.Query("pagination.next_page_token");
  // Both tokens have the same form, an offset to start from, so one decoder serves both. When both
  // are sent, the next token wins.
  if (token.empty()) token = call.Query("pagination.previous_page_token");
  if (!token.empty()) {
    auto decoded = Base64UrlDecode(token);
    // 7 is the length of "offset:". Bad Base64, a missing prefix and a malformed number all end up
    // as nullopt and share one 400 answer.
    auto offset = decoded && decoded->starts_with("offset:") ? parseNumber(decoded->substr(7)) : std::nullopt;
    if (!offset) return BadRequest("invalid page token");
    page.offset = *offset;
  }
  return page;
}

// Writes the items of the page and the pagination object with the neighbouring pages' tokens.
template <class T, class F>
Reply pagedAnswer(const char* key, const std::vector<const T*>& items, const Page& page, F&& write) {
  Writer w(false);
  w.BeginObject().Key(key).BeginArray();
  // With 25 items, offset 10 and size 10, end is 20, the next token holds 20 and the previous one
  // 0. At offset 30, end is 25, so the loop writes nothing, there is no next token and the
  // previous one holds 20.
  std::size_t end = std::min(items.size(), page.offset + page.size);
  for (std::size_t i = page.offset; i < end; ++i) write(w, *items[i]);
  w.EndArray().Key("pagination").BeginObject();
  if (end < items.size()) w.Key("next_page_token").String(pageToken(end));
  // An offset smaller than the page size goes back to 0; subtracting the unsigned values directly
  // would wrap around.
  if (page.offset > 0)
    w.Key("previous_page_token").String(pageToken(page.offset > page.size ? page.offset - page.size : 0));
  w.EndObject().EndObject();
  return JsonReply(200, w.Take());
}

Reply listOrganizations(const ApiContext& api, Call& call) {
  // Paging is checked before the store is read, so a malformed request is refused without touching
  // it.
  auto page = requestedPage(call, api.state.options().defaultPageSize);
  if (auto* r = std::get_if<Reply>(&page)) return *r;
  return api.state.Read([&](const Store& st) {
    std::vector<const Organization*> orgs;
    for (const auto& o : st.organizations) orgs.push_back(&o);
    return pagedAnswer("organizations", orgs, std::get<Page>(page), WriteOrganization);
  });
}

Reply listProjects(const ApiContext& api, Call& call) {
  auto page = requestedPage(call, api.state.options().defaultPageSize);
  if (auto* r = std::get_if<Reply>(&page)) return *r;
  std::string scopeId = call.Query("scope.id");
  std::string scopeType = call.Query("scope.type");
  // "UNKNOWN" counts as no type given. Clearing it must come before the pairing check below, which
  // then refuses "UNKNOWN" sent with a scope.id.
  if (scopeType == "UNKNOWN") scopeType.clear();
  if (!scopeType.empty() && scopeType != "ORGANIZATION" && scopeType != "PROJECT") {
    return BadRequest("invalid scope.type " + scopeType + ": use ORGANIZATION or PROJECT");
  }
  if (scopeType.empty() != scopeId.empty()) return BadRequest("scope.id and scope.type must be given together");
  return api.state.Read([&](const Store& st) -> Reply {
    // Only an organization scope is checked for existence. A PROJECT scope with an unknown id
    // matches nothing and gives an empty list with status 200.
    if (scopeType == "ORGANIZATION" && st.FindOrganization(scopeId) == nullptr) {
      return NotFound("organization " + scopeId + " not found");
    }
    std::vector<const Project*> projects;
    for (const auto& p : st.projects) {
      bool in = scopeType.empty() || (scopeType == "ORGANIZATION" ? p.organizationId == scopeId : p.id == scopeId);
      if (in) projects.push_back(&p);
    }
    return pagedAnswer("projects", projects, std::get<Page>(page), WriteProject);
  });
}

Reply getOrganization(const ApiContext& api, Call& call) {
  return api.state.Read([&](const Store& st) -> Reply {
    const Organization* o = st.FindOrganization(call.Param("id"));
    if (o == nullptr) return NotFound("organization " + call.Param("id") + " not found");
    return Answer("organization", [&](Writer& w) { WriteOrganization(w, *o); });
  });
}

Reply getProject(const ApiContext& api, Call& call) {
  return api.state.Read([&](const Store& st) -> Reply {
    const Project* p = st.FindProject(call.Param("id"));
    if (p == nullptr) return NotFound("project " + call.Param("id") + " not found");
    return Answer("project", [&](Writer& w) { WriteProject(w, *p); });
  });
}

}  // namespace

// The handlers keep a pointer to api, so it must outlive the router. Order matters because the
// first matching route wins: GET .../organizations/{id}/iam-policy and .../roles would otherwise
// be taken by {roleId}. Listing an operation as unimplemented also changes its answer: POST
// /projects gives 501, while a method with no route on a known path gives 405.
void AddResourceManagerRoutes(Router& router, const ApiContext& api) {
  const std::string p = kPrefix;
  const ApiContext* a = &api;
  AddApiRoute(router, api, "GET", p + "/organizations", [a](Call& c) { return listOrganizations(*a, c); });
  AddApiRoute(router, api, "GET", p + "/projects", [a](Call& c) { return listProjects(*a, c); });
  // Literal paths before the role path, whose last segment is a placeholder.
  static const std::pair<const char*, const char*> kUnimplemented[] = {
      {"POST", "/organizations"},
      {"GET", "/organizations/{id}/iam-policy"},
      {"PUT", "/organizations/{id}/iam-policy"},
      {"GET", "/organizations/{id}/roles"},
      {"PUT", "/organizations/{id}/name"},
      {"POST", "/organizations/{id}/test-iam-permissions"},
      {"GET", "/organizations/{id}/{roleId}"},
      {"POST", "/projects"},
      {"DELETE", "/projects/{id}"},
      {"GET", "/projects/{id}/iam-policy"},
      {"PUT", "/projects/{id}/iam-policy"},
      {"PUT", "/projects/{id}/description"},
      {"PUT", "/projects/{id}/name"},
      {"GET", "/resources"},
  };
  AddApiRoute(router, api, "GET", p + "/organizations/{id}", [a](Call& c) { return getOrganization(*a, c); });
  AddApiRoute(router, api, "GET", p + "/projects/{id}", [a](Call& c) { return getProject(*a, c); });
  for (const auto& [method, suffix] : kUnimplemented) {
    AddApiRoute(router, api, method, p + suffix, [](Call&) {
      return RpcError(501, Code::Unimplemented, "this operation is not implemented by qel-devserver");
    });
  }
}

}  // namespace devserver
