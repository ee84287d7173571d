// Interactive `config init` on a pseudo-terminal against qel-devserver.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/logged_in_sandbox.h"
#include "support/pty_session.h"

namespace qel::testing {
namespace {

// Drives the selectors of `qel config init` as a person would: seed a server, start a session,
// wait for text on the screen, send keys, then check the exit status, the stored file and the
// terminal mode. Waiting before each key matters, as it ensures that the selector in question is
// on the screen. Lines end in "\r\n" on the terminal and in "\n" in the runs without one.
const std::string kPrefix = "unable to get necessary config information error: ";

// A seeded server and a session of `qel config init` on a terminal; NO_COLOR keeps the screen
// text plain unless a test asks for styles.
struct Interactive {
  // A list passed as extraEnv replaces the default, it does not add to it: passing TERM=xterm
  // alone also drops NO_COLOR and so turns the styles on.
  explicit Interactive(const std::string& seed, std::vector<std::string> extraEnv = {"NO_COLOR=1"})
      : s(SeedOptions(seed)) {
    // A copy, so additions made here reach the sessions and leave the sandbox's own environment as
    // it was.
    env = s.box().env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  }
  // The caller owns the session. In the tests it is declared after the Interactive, so it ends
  // before the server and the directories it uses.
  std::unique_ptr<PtySession> start(std::vector<std::string> args = {"config", "init"}) {
    return std::make_unique<PtySession>(QEL_BINARY, args, env, s.box().work());
  }
  std::string homeFile() { return s.box().home() + "/.qel.json"; }
  LoggedInSandbox s;
  std::vector<std::string> env;
};

// The assertion returns from this helper alone, so a caller carries on after a failed open. Mode
// "w" replaces earlier content.
void writeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Gives the elements without the enclosing brackets; the caller puts them inside "projects":[...].
// Entry 2 is proj-2, P2, D2 and, with apps set, app-2. Without apps the key is left out entirely,
// not given as an empty list.
std::string projects(int count, bool apps) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) out += ",";
    out += R"({"id":"proj-)" + std::to_string(i) + R"(","name":"P)" + std::to_string(i) + R"(","description":"D)" +
           std::to_string(i) + R"(")" + (apps ? R"(,"apps":[{"name":"app-)" + std::to_string(i) + R"("}])" : "") + "}";
  }
  return out;
}

TEST(ConfigInitInteractive, OneOrganizationAndProjectAskOnlyForTheApp) {
  Interactive t(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(1, true) + "]}]}");
  auto p = t.start();
  // A single organization and a single project are taken without asking. The application is still
  // offered in a selector, even when there is just one.
  ASSERT_TRUE(p->WaitFor("Organization with ID org-1 selected\r\nProject with ID proj-1 selected\r\n")) << p->output();
  ASSERT_TRUE(p->WaitFor("Select an application name\r\n")) << p->output();
  ASSERT_TRUE(p->WaitFor("> app-1")) << p->output();
  EXPECT_EQ(p->output().find("Multiple"), std::string::npos);
  // A carriage return is what the Enter key sends on a terminal in raw mode.
  p->Send("\r");
  EXPECT_EQ(p->Wait(), 0) << p->output();
  // The escape sequence clears from the cursor to the end of the screen, so the selector is gone
  // before the closing message is printed.
  EXPECT_TRUE(p->output().ends_with("\x1b[JSuccessfully wrote configuration to system\r\n")) << p->output();
  EXPECT_EQ(ReadAll(t.homeFile()), R"({"project_id":"proj-1","organization_id":"org-1","application_name":"app-1"})");
  EXPECT_TRUE(p->ModeRestored());
}

TEST(ConfigInitInteractive, TwoOrganizationsShowTheSelectorWithDetails) {
  Interactive t(
      R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(1, true) +
      R"(]},{"id":"org-2","name":"Beta","projects":[{"id":"proj-b","name":"B","apps":[{"name":"b-app"}]}]}]})");
  auto p = t.start();
  ASSERT_TRUE(p->WaitFor("Multiple organizations found. Please select the one you would like to configure.\r\n"))
      << p->output();
  // The first entry is marked at the start, and the details below belong to the marked entry.
  ASSERT_TRUE(
      p->WaitFor("> Acme\r\nBeta\r\n\r\n----- Organization -----\r\nName:   Acme\r\nID:     org-1\r\n"
                 "State:  ACTIVE\r\n"))
      << p->output();
  // The sequence of the down arrow key. Both the mark and the details must move to Beta.
  p->Send("\x1b[B");
  ASSERT_TRUE(p->WaitFor("Acme\r\n> Beta\r\n\r\n----- Organization -----\r\nName:   Beta\r\nID:     org-2\r\n"))
      << p->output();
  p->Send("\r");
  // org-2 has one project, so the program goes straight on to the application without a second
  // selector.
  ASSERT_TRUE(p->WaitFor("Organization with ID org-2 selected\r\nProject with ID proj-b selected\r\n")) << p->output();
  ASSERT_TRUE(p->WaitFor("> b-app")) << p->output();
  p->Send("\r");
  EXPECT_EQ(p->Wait(), 0) << p->output();
  EXPECT_EQ(ReadAll(t.homeFile()), R"({"project_id":"proj-b","organization_id":"org-2","application_name":"b-app"})");
  EXPECT_TRUE(p->ModeRestored());
}

TEST(ConfigInitInteractive, FaintLabelsUnlessNoColor) {
  // Two projects are needed, because with one there would be no selector and no description to
  // style.
  Interactive t(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(2, true) + "]}]}",
                {"TERM=xterm"});
  auto p = t.start();
  ASSERT_TRUE(p->WaitFor("\x1b[2mDescription:\x1b[0m D1\r\n")) << p->output();
  // Ctrl-C ends the run once the styled label has been seen; the rest of the dialogue does not
  // matter here.
  p->Send("\x03");
  EXPECT_EQ(p->Wait(), 1);
  EXPECT_TRUE(p->ModeRestored());
}

TEST(ConfigInitInteractive, ManyProjectsScroll) {
  Interactive t(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(7, false) + "]}]}");
  auto p = t.start();
  ASSERT_TRUE(p->WaitFor("Multiple projects found. Please select the one you would like to configure.\r\n"))
      << p->output();
  // Five of the seven entries fit, so two are counted below.
  ASSERT_TRUE(p->WaitFor("> P1\r\nP2\r\nP3\r\nP4\r\nP5\r\n  (0 more above, 2 more below)\r\n")) << p->output();
  p->Send("jjjjjj");
  // Six steps from P1 reach P7. The window moves just far enough to show it: P3 to P7, with 7 - 5
  // = 2 above.
  ASSERT_TRUE(p->WaitFor("P3\r\nP4\r\nP5\r\nP6\r\n> P7\r\n  (2 more above, 0 more below)\r\n")) << p->output();
  ASSERT_TRUE(p->WaitFor("Description: D7")) << p->output();
  p->Send("\r");
  // The chosen project has no apps: said so, and the file holds organization and project.
  ASSERT_TRUE(
      p->WaitFor("Project with ID proj-7 selected\r\n"
                 "You have no applications to configure. Try running `qel apps create` to create a new "
                 "application\r\nSuccessfully wrote configuration to system\r\n"))
      << p->output();
  EXPECT_EQ(p->Wait(), 0) << p->output();
  EXPECT_EQ(ReadAll(t.homeFile()), R"({"project_id":"proj-7","organization_id":"org-1"})");
  EXPECT_TRUE(p->ModeRestored());
}

TEST(ConfigInitInteractive, InterruptsAndTheEndOfInputLeaveTheFile) {
  struct Case {
    const char* name;
    std::string keys;
    std::string cause;
  };
  // These keys arrive as the bytes 3 and 4 while the selector reads, and are reported by name with
  // exit status 1. That differs from a real signal, which the next test sends.
  const Case cases[] = {{"ctrl-c", "\x03", "^C"}, {"ctrl-d", "\x04", "^D"}};
  for (const auto& c : cases) {
    Interactive t(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(3, true) + "]}]}");
    const std::string before = R"({"organization_id":"old"})";
    // The file must exist beforehand, so that equal text afterwards proves it was neither
    // rewritten nor emptied.
    writeFile(t.homeFile(), before);
    auto p = t.start();
    ASSERT_TRUE(p->WaitFor("> P1")) << c.name << ": " << p->output();
    p->Send(c.keys);
    EXPECT_EQ(p->Wait(), 1) << c.name;
    EXPECT_TRUE(p->output().ends_with("\x1b[J" + kPrefix + c.cause + "\r\n\r\n")) << c.name << ": " << p->output();
    EXPECT_EQ(ReadAll(t.homeFile()), before) << c.name;
    EXPECT_TRUE(p->ModeRestored()) << c.name;
  }
}

TEST(ConfigInitInteractive, TerminatingSignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    Interactive t(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(2, true) + "]}]}");
    auto p = t.start();
    ASSERT_TRUE(p->WaitFor("> P1")) << sig << ": " << p->output();
    // Shows that the mode had really been changed; otherwise the check after the signal would pass
    // without any restoring.
    EXPECT_FALSE(p->ModeRestored()) << sig << ": raw while the selector runs";
    p->Signal(sig);
    // The shell's convention for death by signal: SIGTERM is 15 and gives 143, SIGINT gives 130,
    // SIGHUP gives 129.
    EXPECT_EQ(p->Wait(), 128 + sig) << sig;
    EXPECT_TRUE(p->ModeRestored()) << sig;
    EXPECT_FALSE(std::filesystem::exists(t.homeFile())) << sig;
  }
}

TEST(ConfigInitInteractive, WithoutATerminalItFailsAtOnce) {
  LoggedInSandbox s(
      SeedOptions(R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(2, true) + "]}]}"));
  auto r = s.Run({"config", "init"});
  // Without a terminal the command must give up by itself, not wait for input until the run is cut
  // off.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  // The single organization is still chosen, and the failure comes at the first real choice,
  // between two projects.
  EXPECT_EQ(r.out, "Organization with ID org-1 selected\n" + kPrefix + "standard input is not a terminal\n\n");
  EXPECT_FALSE(std::filesystem::exists(s.box().home() + "/.qel.json"));
}

TEST(ConfigInitInteractive, NothingToChooseNeedsNoTerminal) {
  struct Case {
    const char* name;
    std::string seed;
    int status;
    std::string out;
    std::string file;
  };
  // With at most one organization or project and no applications there is no selector, so plain
  // runs without a terminal get through. Having no applications still stores the rest and
  // succeeds, while having no projects is an error.
  const Case cases[] = {
      {"a project without apps",
       R"({"organizations":[{"id":"org-1","name":"Acme","projects":[)" + projects(1, false) + "]}]}", 0,
       "Organization with ID org-1 selected\nProject with ID proj-1 selected\n"
       "You have no applications to configure. Try running `qel apps create` to create a new application\n"
       "Successfully wrote configuration to system\n",
       R"({"project_id":"proj-1","organization_id":"org-1"})"},
      {"an organization without projects", R"({"organizations":[{"id":"org-1","name":"Acme","projects":[]}]})", 1,
       "Organization with ID org-1 selected\n" + kPrefix + "there are no valid projects for your account\n\n", ""},
  };
  for (const auto& c : cases) {
    LoggedInSandbox s(SeedOptions(c.seed));
    // Values given by flags are replaced by what is found.
    auto r = s.Run({"config", "init", "-o", "other", "-a", "gone"});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    // The expected text is empty for the failed run: the organization already selected must not be
    // stored by itself.
    EXPECT_EQ(ReadAll(s.box().home() + "/.qel.json"), c.file) << c.name;
  }
}

}  // namespace
}  // namespace qel::testing
