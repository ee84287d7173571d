#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/command/run.h"

// The export forms of the secrets list: one line per secret, for a .env file or a shell.
namespace qel::command {

enum class ExportForm { Dotenv, Shell };

// The export form a lower-cased format name stands for, if any.
std::optional<ExportForm> exportFormNamed(std::string_view format);

// Whether name can stand as a variable in both forms: a letter or "_", then letters, digits
// and "_", all ASCII.
bool validVariableName(std::string_view name);

// The value in single quotes, each single quote written as '\'': literal to a POSIX shell.
std::string shellQuoted(std::string_view value);

// The value quoted for a .env file. Single quotes, taken literally by the loaders, when the
// value holds no single quote, backslash or carriage return; otherwise double quotes with
// "\\", "\"", "\n" and "\r" escaped, which loaders that decode backslash escapes in double
// quotes read back to the same value. None for a value that ends in a backslash and needs
// the double quotes: loaders take its escaped backslash and the closing quote for an escaped
// quote, and read on into the following lines.
std::optional<std::string> dotenvQuoted(std::string_view value);

// The line of one variable: NAME=... or export NAME='...', with no line end; none when the
// form cannot hold the value.
std::optional<std::string> exportLine(ExportForm form, const SecretVariable& variable);

}  // namespace qel::command
