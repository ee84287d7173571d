#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devserver/jwt.h"
#include "devserver/reply.h"
#include "devserver/url_text.h"

namespace devserver {

// One request as the handlers see it.
struct Call {
  std::string method;
  std::vector<std::string> segments;  // decoded path segments
  FormFields query;
  std::map<std::string, std::string, std::less<>> headers;  // lower-case names, first value
  std::string body;
  std::map<std::string, std::string, std::less<>> params;  // filled from the route's {placeholders}
  Claims caller;                                           // filled for authenticated routes

  const std::string& Param(const std::string& name) const { return params.find(name)->second; }
  std::string Header(const std::string& lowerName) const;
  std::string Query(const std::string& name) const { return FirstValue(query, name); }
};

using Handler = std::function<Reply(Call&)>;
// Returns an answer when the request must not reach its handler (for example a 401).
using Guard = std::function<std::optional<Reply>(Call&)>;

// A table of routes: method, path pattern with {name} segments, handler. The first route whose
// pattern matches wins; a path that matches only under other methods gets 405, no match 404.
class Router {
 public:
  void Add(std::string method, const std::string& pattern, Handler handler, Guard guard = nullptr);
  Reply Dispatch(Call& call) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> pattern;
    Handler handler;
    Guard guard;
  };
  static bool matches(const Route& route, Call& call);

  std::vector<Route> routes_;
};

}  // namespace devserver
