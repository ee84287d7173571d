/*
 * Turns template text into a list of pieces and later renders that list against an item. Parse
 * cuts the text at double braces and hands the inside of each action to parseAction, which splits
 * it at pipes, decodes the operand and resolves style names to SGR parameters. Syntax errors and
 * unknown functions therefore surface at parse time, while a field the item lacks is found only by
 * Render. Pieces own copies of their strings, so a Template does not depend on the parsed text
 * staying alive.
 */
#include "platform/term/template.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform::term {

namespace {

struct Style {
  std::string_view name;
  std::string_view sgr;
};
constexpr std::array<Style, 4> kStyles{{{"faint", "2"}, {"bold", "1"}, {"underline", "4"}, {"cyan", "36"}}};

// Doubled braces are fmt escapes, so an action of " .a-b " is quoted back as {{ .a-b }}, with its
// original spacing.
Error malformed(std::string_view action, std::string_view why) {
  return NewError(fmt::format("template: malformed action {{{{{}}}}}: {}", action, why));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool isIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// A double-quoted literal with the escapes \" \\ \n \t; the whole operand must be the literal.
Result<std::string> parseLiteral(std::string_view operand, std::string_view action) {
  std::string out;
  // Starts at 1 because the caller has already seen the opening quote.
  for (size_t i = 1; i < operand.size(); ++i) {
    char c = operand[i];
    if (c == '"') {
      if (i + 1 != operand.size()) return Fail(malformed(action, "text after string literal"));
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so it ends up as an unterminated
    // literal.
    if (++i == operand.size()) break;
    switch (operand[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return Fail(malformed(action, fmt::format("unknown escape \\{}", operand[i])));
    }
  }
  return Fail(malformed(action, "unterminated string literal"));
}

// Splits an action at the pipes that are outside string literals.
std::vector<std::string_view> splitPipes(std::string_view action) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < action.size(); ++i) {
    char c = action[i];
    // Skips the escaped character, so that \" inside a literal does not count as its closing
    // quote.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '|' && !quoted) {
      parts.push_back(action.substr(start, i - start));
      start = i + 1;
    }
  }
  // Runs even when no pipe was found, so the result has at least one part and parseAction may call
  // front(). A trailing pipe yields an empty last part, which then fails as an undefined function.
  parts.push_back(action.substr(start));
  return parts;
}

Result<Template::Piece> parseAction(std::string_view action) {
  std::vector<std::string_view> parts = splitPipes(action);
  std::string_view operand = trim(parts.front());
  if (operand.empty()) return Fail(malformed(action, "missing value"));
  Template::Piece piece;
  // Tested before the field case, since a lone dot also starts with '.' and would be rejected
  // there for its empty name.
  if (operand == ".") {
    piece.kind = Template::Piece::Kind::ItemText;
  } else if (operand.front() == '.') {
    if (!isIdentifier(operand.substr(1))) return Fail(malformed(action, fmt::format("bad field {}", operand)));
    piece.kind = Template::Piece::Kind::Field;
    piece.value = operand.substr(1);
  } else if (operand.front() == '"') {
    auto literal = parseLiteral(operand, action);
    if (!literal) return Fail(literal.error());
    // The kind stays at its default, Literal, so a quoted operand renders like plain text but can
    // carry stages.
    piece.value = std::move(*literal);
  } else {
    return Fail(malformed(action, fmt::format("unknown value {}", operand)));
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string_view name = trim(parts[i]);
    auto style = std::find_if(kStyles.begin(), kStyles.end(), [&](const Style& s) { return s.name == name; });
    if (style == kStyles.end()) return Fail(NewError(fmt::format("template: function \"{}\" not defined", name)));
    piece.stages.push_back({std::string(style->sgr)});
  }
  return piece;
}

}  // namespace

Result<Template> Template::Parse(std::string_view text) {
  Template t;
  while (!text.empty()) {
    size_t open = text.find("{{");
    // Also true for npos, where substr takes the whole remainder as the last literal. For "a{{ .X
    // }}b", open is 1: "a" is stored and the text then starts at the braces, close is 6, the
    // action is " .X " and "b" remains for the next round.
    if (open != 0) {
      t.pieces_.push_back({Piece::Kind::Literal, std::string(text.substr(0, open)), {}});
      if (open == std::string_view::npos) break;
      text.remove_prefix(open);
    }
    size_t close = text.find("}}");
    if (close == std::string_view::npos) return Fail(NewError("template: unclosed action"));
    auto piece = parseAction(text.substr(2, close - 2));
    if (!piece) return Fail(piece.error());
    t.pieces_.push_back(std::move(*piece));
    text.remove_prefix(close + 2);
  }
  return t;
}

Result<std::string> Template::Render(const TemplateItem& item, bool styled) const {
  std::string out;
  for (const Piece& piece : pieces_) {
    std::string value;
    switch (piece.kind) {
      case Piece::Kind::Literal:
        value = piece.value;
        break;
      case Piece::Kind::ItemText:
        value = item.text;
        break;
      case Piece::Kind::Field: {
        auto it = item.fields.find(piece.value);
        if (it == item.fields.end())
          return Fail(NewError(fmt::format("template: can't evaluate field {} of the item", piece.value)));
        value = it->second;
        break;
      }
    }
    if (styled) {
      // Stages apply left to right, so the first is innermost: bold then cyan gives ESC[36m ESC[1m
      // value ESC[0m ESC[0m, without the spaces.
      for (const Stage& stage : piece.stages) value = fmt::format("\x1b[{}m{}\x1b[0m", stage.sgr, value);
    }
    out += value;
  }
  return out;
}

}  // namespace platform::term
