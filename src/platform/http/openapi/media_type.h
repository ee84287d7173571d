#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::http::openapi {

struct MediaType {
  std::string type;                           // lower case, "application/json"
  std::map<std::string, std::string> params;  // names lower case
};

// Parses a Content-Type value ("application/json; charset=utf-8"). Errors read "mime: no media
// type", "mime: expected slash after first token", "mime: expected token after slash",
// "mime: unexpected content after media subtype", "mime: invalid media parameter" or
// "mime: duplicate parameter name".
Result<MediaType> ParseMediaType(std::string_view text);

}  // namespace platform::http::openapi
