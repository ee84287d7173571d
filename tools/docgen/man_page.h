#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docgen/model.h"

namespace docgen {

// qel(1): every command of the table with its usage text and flags.
std::string QelManPage(const std::vector<CommandDoc>& commands, std::string_view version);

// qel-devserver(1), from the development server's option table.
std::string DevserverManPage(std::string_view version);

}  // namespace docgen
