/*
 * Fills in the organization, project and app of the settings record and writes them to the
 * configuration file. With the non-interactive flag the existing values are only validated;
 * otherwise each is listed from the services and chosen in turn. The steps depend on each other:
 * projects are listed for the chosen organization, and apps for the chosen organization and
 * project. A failed step ends the command before anything is written.
 */
#include "internal/command/config_init.h"

#include <fmt/format.h>

#include "internal/command/config.h"
#include "internal/command/errors.h"
#include "platform/http/context.h"
#include "platform/http/openapi/formats.h"
#include "platform/term/select.h"

namespace qel::command {

namespace rm = sdk::resource_manager::client;
using platform::term::TemplateItem;

namespace {

// The names after the dots are looked up among the fields of the highlighted item, so they must
// match the keys that organizationItem sets. The same holds for kProjectDetails and projectItem,
// which adds Description.
constexpr std::string_view kOrganizationDetails =
    "\n----- Organization -----\n"
    "{{ \"Name:\" | faint }}   {{ .Name }}\n"
    "{{ \"ID:\" | faint }}     {{ .ID }}\n"
    "{{ \"State:\" | faint }}  {{ .State }}\n";
constexpr std::string_view kProjectDetails =
    "\n----- Organization -----\n"
    "{{ \"Name:\" | faint }}        {{ .Name }}\n"
    "{{ \"ID:\" | faint }}          {{ .ID }}\n"
    "{{ \"Description:\" | faint }} {{ .Description }}\n"
    "{{ \"State:\" | faint }}       {{ .State }}\n";

// The state is an optional pointer in the models; an absent one is shown as empty text.
template <class E>
std::string stateText(const std::shared_ptr<E>& state) {
  return state ? state->Value() : "";
}

TemplateItem organizationItem(const sdk::resource_manager::models::ResourcemanagerOrganization& o) {
  return {o.Name, {{"ID", o.ID}, {"Name", o.Name}, {"State", stateText(o.State)}}};
}

TemplateItem projectItem(const sdk::resource_manager::models::ResourcemanagerProject& p) {
  return {p.Name, {{"Description", p.Description}, {"ID", p.ID}, {"Name", p.Name}, {"State", stateText(p.State)}}};
}

// The list's elements that are present, in the order received.
template <class T>
std::vector<std::shared_ptr<T>> present(const std::optional<std::vector<std::shared_ptr<T>>>& list) {
  // Both an absent list and null elements are dropped here, so the callers can dereference every
  // element and need only test for an empty result.
  std::vector<std::shared_ptr<T>> out;
  if (list) {
    for (const auto& element : *list) {
      if (element) out.push_back(element);
    }
  }
  return out;
}

}  // namespace

ConfigInitCommand::ConfigInitCommand(Shared shared, const CommandEntry& entry, TerminalOpener opener)
    : PatternCommand(std::move(shared), entry), openTerminal_(std::move(opener)) {
  if (!openTerminal_) {
    // Captures the environment pointer and not this, so the opener does not depend on the address
    // of the command object.
    const platform::os::Environment* env = shared_.env;
    openTerminal_ = [env] { return platform::term::OpenTerminal(*env); };
  }
}

int ConfigInitCommand::realRun(const std::vector<std::string>&) {
  isInteractive = !flags_.nonInteractive;
  useLocal = flags_.local;
  // This path asks nothing and needs no terminal. Values that are empty are skipped by validate,
  // so they can reach the file as empty.
  if (!isInteractive) {
    if (platform::Error err = validate(shared_)) {
      ui().Error(err.Text());
      return 1;
    }
  } else {
    auto http = freshHTTPClient(shared_);
    if (!http) {
      ui().Error(fmt::format("unable to create yrt client error: {}\n", http.error().Text()));
      return 1;
    }
    if (platform::Error err = interactiveConfigPopulation(*http)) {
      ui().Error(fmt::format("unable to get necessary config information error: {}\n", err.Text()));
      return 1;
    }
  }
  if (!writeConfig(shared_, useLocal)) return 1;
  ui().Output("Successfully wrote configuration to system");
  return 0;
}

platform::Error ConfigInitCommand::interactiveConfigPopulation(
    const std::shared_ptr<platform::http::openapi::Runtime>& http) {
  rm::CloudResourceManager manager = rm::New(http, &platform::http::openapi::Formats::Default());
  auto organization = gatherOrganizationID(manager);
  // The record is assigned before the error is tested, so a failed step clears the old value
  // instead of leaving it beside new choices. The project and app below follow the same pattern.
  // On an error realRun returns before writeConfig, so the file keeps its contents.
  settings().OrganizationID = organization.value_or("");
  if (!organization) return organization.error();
  auto project = gatherProjectID(manager);
  settings().ProjectID = project.value_or("");
  if (!project) return project.error();
  // Comes after both IDs are set and before the apps are listed, so it works with the new choices
  // and not with the earlier ones.
  settings().updateProfile(shared_.yrt);
  auto app = gatherAppName(http);
  settings().ApplicationName = app.value_or("");
  if (app) return {};
  // Having no app yet is not a failure. The organization and project are still written, with an
  // empty app name, and the command ends with status 0.
  if (platform::Is(app.error(), errNoAppExists)) {
    ui().Output("You have no applications to configure. Try running `qel apps create` to create a new application");
    return {};
  }
  return app.error();
}

namespace {

// Runs one selector on a freshly opened terminal: the chosen position.
platform::Result<std::size_t> choose(const TerminalOpener& open, platform::term::Select select) {
  // Each selector gets its own terminal, released when this function returns and thus before the
  // next question or message.
  auto terminal = open();
  if (!terminal) return platform::Fail(terminal.error());
  auto chosen = select.Run(**terminal);
  if (!chosen) return platform::Fail(chosen.error());
  return chosen->index;
}

// The ID of the one item without asking, else of the item chosen in the selector.
platform::Result<std::string> pickID(const TerminalOpener& open, std::string label, std::vector<TemplateItem> items,
                                     std::string_view details) {
  // Position 0 is right for a single item, which is taken without a question. The list must not be
  // empty, since items[0] is then read; both callers return an error in that case first.
  std::size_t index = 0;
  if (items.size() > 1) {
    // The selector gets a copy of the items because the original is read again below. With three
    // organizations and the second one chosen, index becomes 1 and the ID of items[1] is returned.
    auto chosen = choose(
        open, {.Label = std::move(label),
               .Items = items,
               .Templates = platform::term::SelectTemplates{"> {{ .Name }}", "{{ .Name }}", std::string(details)}});
    if (!chosen) return platform::Fail(chosen.error());
    index = *chosen;
  }
  // The ID comes from the fields, as the item's text is only the name. Both item builders set this
  // key, and a new one must do so too.
  return items[index].fields.at("ID");
}

}  // namespace

platform::Result<std::string> ConfigInitCommand::gatherOrganizationID(const rm::CloudResourceManager& manager) {
  auto listed = manager.OrganizationService->OrganizationServiceList(nullptr);
  if (!listed) return platform::Fail(listed.error());
  std::vector<TemplateItem> items;
  if (listed->Payload) {
    for (const auto& o : present(listed->Payload->Organizations)) items.push_back(organizationItem(*o));
  }
  // A missing payload, a missing list and a list of null elements all end here.
  if (items.empty()) return platform::Fail(platform::NewError("there are no valid organizations for your account"));
  auto id = pickID(openTerminal_, "Multiple organizations found. Please select the one you would like to configure.",
                   std::move(items), kOrganizationDetails);
  if (id) ui().Output("Organization with ID " + *id + " selected");
  return id;
}

platform::Result<std::string> ConfigInitCommand::gatherProjectID(const rm::CloudResourceManager& manager) {
  RequestDeadline deadline;
  auto params = rm::project_service::NewProjectServiceListParamsWithContext(deadline.context());
  // Reads the organization from the record, so interactiveConfigPopulation has to store that
  // choice before it calls this method.
  params.SetScopeID(settings().OrganizationID);
  params.SetScopeType("ORGANIZATION");
  auto listed = manager.ProjectService->ProjectServiceList(&params);
  if (!listed) return platform::Fail(listed.error());
  std::vector<TemplateItem> items;
  if (listed->Payload) {
    for (const auto& p : present(listed->Payload->Projects)) items.push_back(projectItem(*p));
  }
  if (items.empty()) return platform::Fail(platform::NewError("there are no valid projects for your account"));
  auto id = pickID(openTerminal_, "Multiple projects found. Please select the one you would like to configure.",
                   std::move(items), kProjectDetails);
  if (id) ui().Output("Project with ID " + *id + " selected");
  return id;
}

platform::Result<std::string> ConfigInitCommand::gatherAppName(
    const std::shared_ptr<platform::http::openapi::Runtime>& http) {
  // Lists through a client built on the given HTTP runtime, so this step works even if the shared
  // secrets client is null.
  auto secrets = clients::secret_service::New(http, nullptr);
  clients::secret_service::ListAppsParams params;
  params.SetLocationOrganizationID(settings().OrganizationID);
  params.SetLocationProjectID(settings().ProjectID);
  auto listed = secrets->ListApps(&params);
  if (!listed) return platform::Fail(listed.error());
  platform::term::Select select{.Label = "Select an application name", .Items = {}, .Templates = std::nullopt};
  if (listed->Payload) {
    for (const auto& app : present(listed->Payload->Apps)) select.Items.push_back({app->Name, {{"Name", app->Name}}});
  }
  // interactiveConfigPopulation recognizes this particular error and turns it into a hint, so it
  // must be passed on unwrapped or in a form that platform::Is still matches.
  if (select.Items.empty()) return platform::Fail(errNoAppExists);
  // A single app is still offered for selection, unlike a single organization or project. The
  // selector receives a copy of select, so its items remain here to turn the chosen position back
  // into a name.
  auto chosen = choose(openTerminal_, select);
  if (!chosen) return platform::Fail(chosen.error());
  return select.Items[*chosen].text;
}

}  // namespace qel::command
