#pragma once

#include <string_view>

// Option lines shared by the usage texts of several commands.
namespace qel::command::help {

// The narrow set (apps, apps get, apps delete).
inline constexpr std::string_view kOrganizationNarrow =
    "  --organization string, -o string  YRT Organization that the app is in";
inline constexpr std::string_view kProjectNarrow = "  --project string, -p string       YRT Project that the app is in";
inline constexpr std::string_view kFormatNarrow =
    "  --format string, -f string        The output format you would like (json)";

// The wide set (apps create, apps update, the secret commands, run).
inline constexpr std::string_view kDescription =
    "  --description string, -d string      Description for the app to create";
inline constexpr std::string_view kOrganization =
    "  --organization string, -o string     YRT Organization that the app is in";
inline constexpr std::string_view kProject = "  --project string, -p string          YRT Project that the app is in";
inline constexpr std::string_view kFormat =
    "  --format string, -f string           The output format you would like (json)";
inline constexpr std::string_view kAppName = "  --app-name string, -a string         The app that the secret is in";
inline constexpr std::string_view kPlaintext =
    "  --plaintext                          Displays the secret's value in plain text";

}  // namespace qel::command::help
