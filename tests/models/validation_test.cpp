#include "platform/openapi/validation.h"

#include <gtest/gtest.h>

#include <array>

namespace platform::openapi {
namespace {

TEST(ValidationFailure, MessagesAndPrefixes) {
  static constexpr std::array<std::string_view, 2> kOps{"UPLOAD", "PURGE"};
  struct Case {
    const char* name;
    Error failure;
    const char* text;
    const char* failureName;
  };
  const Case cases[] = {
      {"required", Required("sync_status.gh", "body"), "sync_status.gh in body is required", "sync_status.gh"},
      {"format", InvalidFormat("created_at", "body", "date-time", "x\"y"),
       R"(created_at in body must be of type date-time: "x\"y")", "created_at"},
      {"unnamed enum failure", NotInEnum("", "body", kOps), " in body should be one of [UPLOAD PURGE]", ""},
      {"unnamed failure gets the prefix without a dot", WithPrefix(NotInEnum("", "body", kOps), "operation"),
       "operation in body should be one of [UPLOAD PURGE]", "operation"},
      {"named failure gets prefix and dot", WithPrefix(WithPrefix(NotInEnum("", "body", kOps), "operation"), "body"),
       "body.operation in body should be one of [UPLOAD PURGE]", "body.operation"},
      {"empty prefix changes nothing", WithPrefix(Required("a", "body"), ""), "a in body is required", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure.Text(), c.text) << c.name;
    const auto* v = c.failure.Payload<ValidationFailure>();
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->name, c.failureName) << c.name;
    EXPECT_EQ(v->in, "body") << c.name;
  }
}

TEST(ValidationFailure, CompositeListsFailuresOnLinesAndPrefixesEach) {
  Error inner = CompositeValidationError({Required("a", "body"), Required("b", "body")});
  EXPECT_EQ(inner.Text(), "validation failure list:\na in body is required\nb in body is required");
  Error outer = CompositeValidationError({WithPrefix(inner, "apps.2"), Required("c", "body")});
  EXPECT_EQ(outer.Text(),
            "validation failure list:\nvalidation failure list:\napps.2.a in body is required\n"
            "apps.2.b in body is required\nc in body is required");
  const auto* c = outer.Payload<CompositeFailure>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->message, "validation failure list");
  ASSERT_EQ(c->failures.size(), 2u);
  EXPECT_NE(c->failures[0].Payload<CompositeFailure>(), nullptr);
  EXPECT_FALSE(CompositeValidationError({}));
}

TEST(ValidationFailure, OtherErrorsAreNotPrefixed) {
  Error plain = NewError("boom");
  EXPECT_TRUE(WithPrefix(plain, "x").SameAs(plain));
}

}  // namespace
}  // namespace platform::openapi
