// The window and zemractl find their data folder by one rule; this checks that both front ends,
// each started from its own command line, arrive at the same folder in every environment.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "WindowRig.h"
#include "app/CQorvelControllerApp.h"
#include "app/CommandLine.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "platform/DataFolder.h"
#include "support/ScopedEnvironment.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/ScriptedPrompts.h"

namespace zemra {
namespace {

using test::ScopedEnvironment;

// The folder the window starts with when the program is given `args`.
std::string WindowDataFolder(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args);
  EXPECT_TRUE(line.error.empty()) << line.error;
  ScriptedPrompts prompts;
  AppOptions options;
  options.prompts = &prompts;
  options.moduleFolders = {ModuleDir()};
  options.dataFolder = line.dataFolder;
  std::string folder = "(no window)";
  options.run = [&folder](CQorvelControllerDlg& window) {
    folder = window.DataFolder();
    return 0;
  };
  CQorvelControllerApp(std::move(options)).InitInstance();
  return folder;
}

// The folder whose settings zemractl reads when given `args` and a command that needs them.
std::string ToolDataFolder(std::vector<std::string> args) {
  args.push_back("identify");
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.invocation) return "(refused: " + parsed.error + ")";
  return cli::SettingsFolder(parsed.invocation->connection);
}

std::string UserDatabaseHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

TEST(FrontEnds, findTheSameDataFolderInTheSameEnvironment) {
  // The window makes the folder it finds, so every folder of these rows lies in a scratch one.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::string root = scratch.path().toStdString();
  const std::optional<std::string> unset;
  const std::string ann = root + "/home/ann";
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> dataHome;
    std::string folder;
  } rows[] = {
      {ann, unset, ann + "/.local/share/Orvane/Zemranet/"},
      {ann, "", ann + "/.local/share/Orvane/Zemranet/"},
      {ann, "relative/data", ann + "/.local/share/Orvane/Zemranet/"},
      {ann, root + "/xdg", root + "/xdg/Orvane/Zemranet/"},
      {ann, root + "//xdg/./more/../", root + "/xdg/Orvane/Zemranet/"},
      {ann + "/", unset, ann + "/.local/share/Orvane/Zemranet/"},
      // Without an absolute $HOME, $XDG_DATA_HOME alone decides.
      {"", root + "/xdg", root + "/xdg/Orvane/Zemranet/"},
      {"relative-home", root + "/xdg", root + "/xdg/Orvane/Zemranet/"},
  };
  for (const auto& row : rows) {
    ScopedEnvironment environment;
    environment.Set("HOME", row.home);
    environment.Set("XDG_DATA_HOME", row.dataHome);
    environment.Set("XDG_DATA_DIRS", "/usr/share");  // never looked at
    const std::string where = "HOME=" + row.home.value_or("(unset)") +
                              " XDG_DATA_HOME=" + row.dataHome.value_or("(unset)");
    EXPECT_EQ(WindowDataFolder({}), row.folder) << where;
    EXPECT_EQ(ToolDataFolder({}), row.folder) << where;
  }
}

// The window would make this folder in the real home, so only the rule it resolves with is
// asked here.
TEST(FrontEnds, withoutAHomeInTheEnvironmentBothAskTheUserDatabase) {
  for (const std::optional<std::string>& home : {std::optional<std::string>(), {""}, {"rel"}}) {
    ScopedEnvironment environment;
    environment.Set("HOME", home);
    environment.Set("XDG_DATA_HOME", std::nullopt);
    const std::string expected =
        WithTrailingSlash(UserDatabaseHome()) + ".local/share/Orvane/Zemranet/";
    EXPECT_EQ(ProgramDataFolder(), expected) << home.value_or("(unset)");
    EXPECT_EQ(ToolDataFolder({}), expected) << home.value_or("(unset)");
  }
}

TEST(FrontEnds, takeTheDataFolderGivenOnTheCommandLine) {
  ScopedEnvironment environment;
  QTemporaryDir scratch;
  const std::string given = scratch.path().toStdString() + "/given";
  environment.Set("XDG_DATA_HOME", scratch.path().toStdString() + "/xdg");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data-folder", given},
        std::vector<std::string>{"--data-folder=" + given + "/"}}) {
    EXPECT_EQ(WindowDataFolder(args), given + "/") << args[0];
    EXPECT_EQ(ToolDataFolder(args), given + "/") << args[0];
  }
}

}  // namespace
}  // namespace zemra
