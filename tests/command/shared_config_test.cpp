/*
 * Checks the rules by which settings are assembled from flags, the YRT profile, the configuration
 * file and the environment. Each test applies one step directly to a Config, without running a
 * command. The steps differ in what they count as absent: "-" for flag IDs, "-" or empty text for
 * the format, empty text for profile defaults, and an unset variable for the environment.
 */
#include "internal/command/shared_config.h"

#include <gtest/gtest.h>

#include "internal/command/errors.h"
#include "support/fake_yrt_config.h"

namespace qel::command {
namespace {

// The result tells whether a value was given, not whether it differs: passing "o0" over "o0"
// returns true.
TEST(SettingsUpdate, DashMeansNotGiven) {
  struct Case {
    const char* name;
    const char *project, *org, *app;
    bool changed;
    Config want;
  };
  const Config start{"p0", "o0", "a0", "", "", ""};
  const Case cases[] = {
      {"nothing given", "-", "-", "-", false, {"p0", "o0", "a0", "", "", ""}},
      {"all given", "p1", "o1", "a1", true, {"p1", "o1", "a1", "", "", ""}},
      {"empty text replaces", "", "-", "-", true, {"", "o0", "a0", "", "", ""}},
      {"same value still counts", "-", "o0", "-", true, {"p0", "o0", "a0", "", "", ""}},
  };
  for (const Case& c : cases) {
    Config cfg = start;
    EXPECT_EQ(cfg.update(c.project, c.org, c.app), c.changed) << c.name;
    EXPECT_EQ(cfg, c.want) << c.name;
  }
}

TEST(SettingsUpdate, FormatNeedsAValue) {
  Config cfg;
  cfg.OutputFormat = "json";
  cfg.updateFormat("-");
  EXPECT_EQ(cfg.OutputFormat, "json");
  cfg.updateFormat("");
  EXPECT_EQ(cfg.OutputFormat, "json");
  cfg.updateFormat("table");
  EXPECT_EQ(cfg.OutputFormat, "table");
}

// Both "-" and empty text are skipped, so the second call replaces "po" with "o1" but leaves the
// "p1" stored by the first. A null profile target must be accepted.
TEST(SettingsUpdate, ProfileTakesOnlySetIDs) {
  qel::testing::FakeYRTConfig yrt;
  yrt.profile = {"po", "pp"};
  Config cfg;
  cfg.OrganizationID = "-";
  cfg.ProjectID = "p1";
  cfg.updateProfile(&yrt);
  EXPECT_EQ(yrt.profile.OrganizationID, "po");
  EXPECT_EQ(yrt.profile.ProjectID, "p1");
  cfg.OrganizationID = "o1";
  cfg.ProjectID = "";
  cfg.updateProfile(&yrt);
  EXPECT_EQ(yrt.profile.OrganizationID, "o1");
  EXPECT_EQ(yrt.profile.ProjectID, "p1");
  cfg.updateProfile(nullptr);
}

// With both IDs missing, the organization is the one reported, so the checks have a fixed order.
TEST(SettingsValidate, OrganizationFirstThenProject) {
  Config cfg;
  EXPECT_TRUE(platform::Is(cfg.validateConfiguration(), ErrorNoOrganizationID));
  cfg.OrganizationID = "o";
  EXPECT_TRUE(platform::Is(cfg.validateConfiguration(), ErrorNoProjectId));
  cfg.ProjectID = "p";
  EXPECT_FALSE(cfg.validateConfiguration());
  EXPECT_EQ(ErrorNoOrganizationID.Text(), "organization ID must be set via `qel config init` or passed in");
}

TEST(SettingsProfileDefaults, FillOnlyEmptyIDs) {
  sdk::profile::UserProfile profile{"po", "pp"};
  Config cfg;
  cfg.ProjectID = "mine";
  cfg.useProfileDefaults(&profile);
  EXPECT_EQ(cfg.OrganizationID, "po");
  EXPECT_EQ(cfg.ProjectID, "mine");
  Config untouched;
  untouched.useProfileDefaults(nullptr);
  EXPECT_EQ(untouched, Config{});
}

// A variable that is set wins even when empty, so "fo" becomes "". Values are not trimmed, and
// "fp" survives because its variable is absent. A null file counts as an empty one.
TEST(LoadEnvConfig, EnvironmentOverlaysTheFile) {
  config::Config file{"fp", "fo", "fa"};
  platform::os::MapEnvironment env(
      {"QEL_ORGANIZATION_ID=", "QEL_APPLICATION_NAME= spaced ", "YRT_CLIENT_ID=id", "QEL_OUTPUT_FORMAT=json"});
  EXPECT_EQ(LoadEnvConfig(&file, env), (Config{"fp", "", " spaced ", "id", "", "json"}));
  EXPECT_EQ(LoadEnvConfig(nullptr, platform::os::MapEnvironment{}), Config{});
}

}  // namespace
}  // namespace qel::command
