#include "internal/command/export.h"

#include "platform/strings.h"

namespace qel::command {

std::optional<ExportForm> exportFormNamed(std::string_view format) {
  if (format == "dotenv") return ExportForm::Dotenv;
  if (format == "shell") return ExportForm::Shell;
  return std::nullopt;
}

bool validVariableName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char ch : name) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
    if (!ok) return false;
  }
  return true;
}

std::string shellQuoted(std::string_view value) {
  std::string out = "'";
  for (char ch : value) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

std::optional<std::string> dotenvQuoted(std::string_view value) {
  if (value.find_first_of("'\\\r") == std::string_view::npos) return "'" + std::string(value) + "'";
  if (value.ends_with('\\')) return std::nullopt;
  // Double quotes, whose escapes the loaders decode; a line feed is escaped too, as a carriage
  // return must be (a file read as text turns a bare one into a line feed).
  std::string out = "\"";
  for (char ch : value) {
    std::string_view escape = platform::ShortEscape(platform::QuoteForm::Dotenv, static_cast<unsigned char>(ch));
    out += escape.empty() ? std::string_view(&ch, 1) : escape;
  }
  return out + "\"";
}

std::optional<std::string> exportLine(ExportForm form, const SecretVariable& variable) {
  if (form == ExportForm::Shell) return "export " + variable.name + "=" + shellQuoted(variable.value);
  auto quoted = dotenvQuoted(variable.value);
  if (!quoted) return std::nullopt;
  return variable.name + "=" + *quoted;
}

}  // namespace qel::command
