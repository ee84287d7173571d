#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::term {

// The values a template can name: the item's own text ("{{ . }}") and its fields
// ("{{ .Name }}").
struct TemplateItem {
  std::string text;
  std::map<std::string, std::string, std::less<>> fields;
};

// A display template: literal text with actions in double braces. An action is an operand
// followed by any number of "| function" stages. Operands: "." (the item's text), ".Field"
// (a field of the item) and double-quoted string literals with backslash escapes. Functions:
// "faint", "bold", "underline" and "cyan", which wrap their argument in the SGR style (or
// leave it as it is when styles are off).
class Template {
 public:
  // Fails on an unterminated or empty action, a malformed operand or string literal, and an
  // unknown function.
  static Result<Template> Parse(std::string_view text);

  // Fails when the template names a field the item does not have.
  Result<std::string> Render(const TemplateItem& item, bool styled) const;

  struct Stage;
  struct Piece;

 private:
  std::vector<Piece> pieces_;
};

struct Template::Stage {
  std::string sgr;  // the style's SGR parameter
};

struct Template::Piece {
  enum class Kind { Literal, ItemText, Field };
  Kind kind = Kind::Literal;
  std::string value;  // the literal text or the field name
  std::vector<Stage> stages;
};

}  // namespace platform::term
