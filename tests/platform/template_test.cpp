/*
 * Takes templates through their two stages: Parse turns the text into a Template or an error, and
 * Render fills it from an item, with or without styles. Mistakes in syntax and unknown functions
 * come out of Parse. A field the item lacks comes out of Render, since Parse is given no item.
 */
#include <gtest/gtest.h>

#include "platform/term/template.h"

namespace platform::term {
namespace {

// The first member is what {{.}} prints; the pairs are looked up by name for {{ .Name }} and its
// like.
const TemplateItem kOrg{"Acme", {{"Name", "Acme"}, {"ID", "org-1"}, {"State", "ACTIVE"}}};

TEST(Template, RendersFieldsLiteralsAndStyles) {
  struct Case {
    const char* name;
    std::string_view text;
    bool styled;
    std::string_view want;
  };
  // Stages apply from left to right, so bold wraps the name first and faint wraps that result,
  // which leaves two resets at the end. With styled false, faint passes its text through
  // unchanged. A pipe inside a string literal is text and does not start a new stage.
  const Case cases[] = {
      {"field", "> {{ .Name }}", true, "> Acme"},
      {"item text", "{{.}} ({{ .ID }})", false, "Acme (org-1)"},
      {"plain text only", "no actions", true, "no actions"},
      {"empty", "", true, ""},
      {"faint literal", "{{ \"ID:\" | faint }} {{ .ID }}", true, "\x1b[2mID:\x1b[0m org-1"},
      {"faint off", "{{ \"ID:\" | faint }} {{ .ID }}", false, "ID: org-1"},
      {"two stages", "{{ .Name | bold | faint }}", true, "\x1b[2m\x1b[1mAcme\x1b[0m\x1b[0m"},
      {"escapes and a pipe in a literal", "{{ \"a|\\\"b\\\"\\n\" }}", false, "a|\"b\"\n"},
      {"multi-line details", "\n-- {{ .Name }} --\n{{ .State }}\n", false, "\n-- Acme --\nACTIVE\n"},
  };
  for (const auto& c : cases) {
    auto t = Template::Parse(c.text);
    ASSERT_TRUE(t) << c.name << ": " << t.error().Text();
    auto out = t->Render(kOrg, c.styled);
    ASSERT_TRUE(out) << c.name << ": " << out.error().Text();
    EXPECT_EQ(*out, c.want) << c.name;
  }
}

TEST(Template, MalformedTemplatesFailToParse) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Malformed actions are quoted in the message just as they were written, followed by the reason;
  // an unknown function is reported by name alone, and an empty stage counts as a function with an
  // empty name.
  const Case cases[] = {
      {"{{ .Name ", "template: unclosed action"},
      {"{{ }}", "template: malformed action {{ }}: missing value"},
      {"{{ Name }}", "template: malformed action {{ Name }}: unknown value Name"},
      {"{{ .1x }}", "template: malformed action {{ .1x }}: bad field .1x"},
      {"{{ \"open }}", "template: malformed action {{ \"open }}: unterminated string literal"},
      {"{{ \"a\"b }}", "template: malformed action {{ \"a\"b }}: text after string literal"},
      {"{{ \"\\q\" }}", "template: malformed action {{ \"\\q\" }}: unknown escape \\q"},
      {"{{ .Name | blink }}", "template: function \"blink\" not defined"},
      {"{{ .Name | }}", "template: function \"\" not defined"},
  };
  for (const auto& c : cases) {
    auto t = Template::Parse(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().Text(), c.want) << c.text;
  }
}

TEST(Template, AnUnknownFieldFailsToRender) {
  auto t = Template::Parse("{{ .Description }}");
  ASSERT_TRUE(t);
  auto out = t->Render(kOrg, false);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().Text(), "template: can't evaluate field Description of the item");
}

}  // namespace
}  // namespace platform::term
