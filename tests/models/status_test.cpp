#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/models/status.h"

namespace qel::clients::models {
namespace {

TEST(RPCStatus, ZeroValueWritesDetailsAsNull) {
  RPCStatus s;
  EXPECT_EQ(ToJSON(s), R"({"details":null})");
}

TEST(RPCStatus, KeepsOnlyTypeOfDetails) {
  auto s = Decode<RPCStatus>(R"({"code":5,"message":"not <found>","details":[{"@type":"t","value":{"x":[1,2,{"y":null}]}},null]})");
  ASSERT_TRUE(s) << s.error().Text();
  EXPECT_EQ(ToJSON(*s), R"({"code":5,"details":[{"@type":"t"},null],"message":"not \u003cfound\u003e"})");
  EXPECT_EQ(platform::openapi::DebugString(*s), "");
}

}  // namespace
}  // namespace qel::clients::models
