/*
 * Collects what an operation's writers set and turns it into an HTTP request. The setters store
 * values without checking them against the path pattern, and report no errors of their own. Build
 * is const and works from copies, joining base path and pattern first and filling in the
 * placeholders afterwards, so the writers may call the setters in any order before it.
 */
#include "platform/http/openapi/request_builder.h"

#include "platform/strings.h"

namespace platform::http::openapi::detail {

namespace {

// Leaves exactly one slash at the seam when the pattern has at most one: "/v1/" and "pets" give
// "/v1/pets". A base of "/" shrinks to nothing, so "/pets" stays "/pets".
std::string joinPath(std::string_view base, std::string_view pattern) {
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string out(base);
  if (!pattern.starts_with('/')) out += '/';
  out += pattern;
  return out;
}

// A literal part of the path as it is sent.
std::string escapeLiteral(std::string_view s) {
  Url u;
  u.path = std::string(s);
  return u.EscapedPath();
}

// Fills every "{name}" of the path, once as sent (value escaped as one segment) and once
// decoded; an unknown name stays as it is.
void fillPath(const std::string& path, const std::map<std::string, std::string, std::less<>>& params,
              std::string& escaped, std::string& decoded) {
  // Both forms are needed because the decoded one cannot tell a slash inside a value from a
  // separator: "/pets/{id}" with id "a/b" gives "/pets/a%2Fb" as sent and "/pets/a/b" decoded.
  std::size_t i = 0;
  while (i < path.size()) {
    auto open = path.find('{', i);
    auto close = open == std::string::npos ? open : path.find('}', open);
    // With no complete placeholder left, the remainder is literal text, including an unclosed
    // brace.
    if (close == std::string::npos) {
      escaped += escapeLiteral(path.substr(i));
      decoded += path.substr(i);
      return;
    }
    std::string literal = path.substr(i, open - i);
    escaped += escapeLiteral(literal);
    decoded += literal;
    auto name = std::string_view(path).substr(open + 1, close - open - 1);
    if (auto it = params.find(name); it != params.end()) {
      escaped += PathEscape(it->second);
      decoded += it->second;
    } else {
      escaped += escapeLiteral(path.substr(open, close - open + 1));
      decoded += path.substr(open, close - open + 1);
    }
    // Scanning resumes after the placeholder in the pattern, so braces inside a filled-in value
    // are not expanded again.
    i = close + 1;
  }
}

}  // namespace

Error RequestBuilder::SetTimeout(Duration timeout) {
  timeout_ = timeout;
  return {};
}

Error RequestBuilder::SetPathParam(std::string_view name, std::string value) {
  pathParams_.insert_or_assign(std::string(name), std::move(value));
  return {};
}

Error RequestBuilder::SetQueryParam(std::string_view name, std::vector<std::string> values) {
  query_[std::string(name)] = std::move(values);
  return {};
}

Error RequestBuilder::SetHeaderParam(std::string_view name, std::vector<std::string> values) {
  header_.Del(name);
  for (auto& v : values) header_.Add(name, std::move(v));
  return {};
}

Error RequestBuilder::SetBody(BodyWriter write) {
  json::Writer writer(/*escapeHtml=*/false);
  // A null write still leaves a body set, so Build marks the request as having one.
  if (write) write(writer);
  body_ = writer.Take() + "\n";
  return {};
}

Error RequestBuilder::SetBodyText(std::string json) {
  body_ = std::move(json) + "\n";
  return {};
}

Request RequestBuilder::Build(const std::string& scheme, const std::string& host, const std::string& basePath,
                              const std::vector<std::string>& produces) const {
  Request r;
  r.method = method_;
  r.url.scheme = scheme;
  r.url.host = host;
  fillPath(joinPath(basePath, pathPattern_), pathParams_, r.url.rawPath, r.url.path);
  r.url.rawQuery = EncodeForm(query_);
  r.header = header_;
  // An "Accept" header from a writer is kept; the content type below is set whenever there is a
  // body.
  if (!produces.empty() && !r.header.Has("Accept")) r.header.Set("Accept", Join(produces, ", "));
  if (body_) {
    r.header.Set("Content-Type", "application/json");
    r.body = *body_;
    r.hasBody = true;
  }
  return r;
}

}  // namespace platform::http::openapi::detail
