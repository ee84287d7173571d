#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"
#include "internal/clients/tamber_secrets/models/models.h"

namespace qel::clients::models {
namespace {

using platform::openapi::CivilTime;
using platform::openapi::DateTime;

// A date-time whose written form (a five-digit year) is no valid date-time text.
DateTime outOfRange() { return DateTime::FromCivil(CivilTime{.year = 10000}); }

template <class T>
T decoded(std::string_view text) {
  auto r = Decode<T>(text);
  EXPECT_TRUE(r) << r.error().Text();
  return r ? *r : T{};
}

struct ValidateCase {
  const char* name;
  std::function<platform::Error()> validate;
  const char* text;  // empty: no failure
};

TEST(SecretsValidate, FailureTexts) {
  auto badApp = std::make_shared<Secrets20221201App>();
  badApp->UpdatedAt = outOfRange();
  Secrets20221201ListAppsResponse apps;
  apps.Apps.emplace();
  apps.Apps->push_back(std::make_shared<Secrets20221201App>());
  apps.Apps->push_back(nullptr);
  apps.Apps->push_back(badApp);
  apps.Apps->push_back(badApp);  // the first failing item ends the check

  Secrets20221201GetAppSecretResponse versioned;
  versioned.Secret = std::make_shared<Secrets20221201Secret>();
  versioned.Secret->CreatedAt = outOfRange();
  versioned.Secret->Version = std::make_shared<Secrets20221201SecretVersion>();
  versioned.Secret->Version->CreatedAt = outOfRange();

  const ValidateCase cases[] = {
      {"valid app",
       [] { return Validate(decoded<Secrets20221201App>(R"({"name":"a","created_at":"2023-01-01T00:00:00Z"})")); }, ""},
      {"unset date-times are not checked", [] { return Validate(Secrets20221201SyncIntegration{}); }, ""},
      {"empty sync state entry is missing",
       [] { return Validate(decoded<Secrets20221201Secret>(R"({"sync_status":{"gh":{}}})")); },
       "validation failure list:\nsync_status.gh in body is required"},
      {"a sync state with only a date is present",
       [] { return Validate(decoded<Secrets20221201Secret>(R"({"sync_status":{"gh":{"updated_at":""}}})")); }, ""},
      {"sync state of an open secret inside a list",
       [] {
         return Validate(decoded<Secrets20221201OpenAppSecretsResponse>(
             R"({"secrets":[{},{"sync_status":{"a":{"status":"x"},"b":{}}}]})"));
       },
       "validation failure list:\nvalidation failure list:\nsecrets.1.sync_status.b in body is required"},
      {"date-time format",
       [] {
         Secrets20221201SyncStatus s;
         s.UpdatedAt = outOfRange();
         return Validate(s);
       },
       "validation failure list:\nupdated_at in body must be of type date-time: \"10000-01-01T00:00:00.000Z\""},
      {"first failing list item, with its index", [&apps] { return Validate(apps); },
       "validation failure list:\nvalidation failure list:\napps.2.updated_at in body must be of type date-time: "
       "\"10000-01-01T00:00:00.000Z\""},
      {"nested records collect in field order", [&versioned] { return Validate(versioned); },
       "validation failure list:\nvalidation failure list:\n"
       "secret.created_at in body must be of type date-time: \"10000-01-01T00:00:00.000Z\"\n"
       "validation failure list:\n"
       "secret.version.created_at in body must be of type date-time: \"10000-01-01T00:00:00.000Z\""},
      {"sync state entry inside a map",
       [] {
         Secrets20221201Secret s;
         s.SyncStatus["gh"].UpdatedAt = outOfRange();
         return Validate(s);
       },
       "validation failure list:\nvalidation failure list:\n"
       "sync_status.gh.updated_at in body must be of type date-time: \"10000-01-01T00:00:00.000Z\""},
      {"status with details", [] { return Validate(decoded<RPCStatus>(R"({"details":[{"@type":"t"},null]})")); }, ""},
  };
  for (const ValidateCase& c : cases) {
    platform::Error err = c.validate();
    if (*c.text == '\0') {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Text(), c.text) << c.name;
    }
  }
}

TEST(SecretsValidate, UsesTheGivenFormatRegistry) {
  Secrets20221201SecretVersion v;
  v.CreatedAt = outOfRange();
  platform::openapi::Formats lenient;
  lenient.Add("date-time", [](std::string_view) { return true; });
  EXPECT_FALSE(Validate(v, &lenient));
  platform::openapi::Formats none;
  EXPECT_TRUE(Validate(decoded<Secrets20221201SecretVersion>(R"({"created_at":"2023-01-01T00:00:00Z"})"), &none))
      << "a registry without date-time accepts no date-time";
  EXPECT_TRUE(Validate(v));
}

TEST(SecretsValidate, ContextValidateVisitsButNeverFails) {
  Secrets20221201Secret s = decoded<Secrets20221201Secret>(R"({"sync_status":{"gh":{}}})");
  s.CreatedAt = outOfRange();
  ASSERT_TRUE(Validate(s));
  struct Background {};
  EXPECT_FALSE(ContextValidate(s, Background{}));
  EXPECT_FALSE(ContextValidate(s, Background{}, &platform::openapi::Formats::Default()));
}

TEST(SecretsValidate, ForceSyncOperation) {
  EXPECT_FALSE(ForceSyncRequestOPERATION("PURGE").Validate(nullptr));
  EXPECT_FALSE(ForceSyncRequestOPERATIONUPLOAD.Validate(nullptr));
  platform::Error lower = ForceSyncRequestOPERATION("upload").Validate(nullptr);
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower.Text(), " in body should be one of [UPLOAD PURGE]");
  struct Background {};
  EXPECT_FALSE(ForceSyncRequestOPERATION("upload").ContextValidate(Background{}));
  auto p = ForceSyncRequestOPERATIONPURGE.Pointer();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Value(), "PURGE");
  EXPECT_NE(p.get(), &ForceSyncRequestOPERATIONPURGE) << "a copy";

  secret_service::ForceSyncBody body;
  body.AppName = "web";
  EXPECT_FALSE(Validate(body));
  body.Operation = ForceSyncRequestOPERATION("upload").Pointer();
  platform::Error err = Validate(body);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "validation failure list:\nbody.operation in body should be one of [UPLOAD PURGE]");
  body.Operation = ForceSyncRequestOPERATION("").Pointer();
  EXPECT_TRUE(Validate(body)) << "a present empty operation is no value of the enumeration";
  EXPECT_FALSE(ContextValidate(body, Background{}));
}

}  // namespace
}  // namespace qel::clients::models
