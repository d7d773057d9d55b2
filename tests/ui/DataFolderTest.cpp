// The window and zemractl find their data folder by one rule; this checks that both front ends,
// each started from its own command line, arrive at the same folder in every environment.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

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
#include "ui/CQorvelControllerDlg.h"
#include "widgets/ScriptedPrompts.h"

namespace zemra {
namespace {

// Sets environment variables for the length of a test and puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : m_saved) Put(name, value);
  }

  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!m_saved.contains(name)) {
      const char* old = std::getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    Put(name, value);
  }

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> m_saved;
};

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
  const std::optional<std::string> unset;
  const std::string ann = "/home/ann";
  const std::string userHome = UserDatabaseHome();
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> dataDirs;
    std::optional<std::string> dataHome;
    std::string folder;
  } rows[] = {
      {ann, unset, unset, "/usr/local/share/Orvane/Zemranet/"},
      {ann, "", unset, "/usr/local/share/Orvane/Zemranet/"},
      {ann, "/home/ann/.local/share:/srv/z", unset, "/srv/z/Orvane/Zemranet/"},
      {ann, "/srv/z///:/usr/share", unset, "/srv/z/Orvane/Zemranet/"},
      {ann, "share:/srv/z", unset, "/srv/z/Orvane/Zemranet/"},
      {ann, "share:other/share", unset, "/usr/local/share/Orvane/Zemranet/"},
      {ann, "/home/ann/a:/home/ann/b/", unset, ""},
      // The user's own data location is never the machine's, even outside the home folder.
      {ann, "/usr/share", "/var/lib/ann", "/usr/share/Orvane/Zemranet/"},
      // Without $HOME the user database names the home folder.
      {unset, userHome + "/share:/srv/z", unset, "/srv/z/Orvane/Zemranet/"},
      {"", userHome + "/share:/srv/z", unset, "/srv/z/Orvane/Zemranet/"},
  };
  for (const auto& row : rows) {
    ScopedEnvironment environment;
    environment.Set("HOME", row.home);
    environment.Set("XDG_DATA_DIRS", row.dataDirs);
    environment.Set("XDG_DATA_HOME", row.dataHome);
    const std::string where = "HOME=" + row.home.value_or("(unset)") +
                              " XDG_DATA_DIRS=" + row.dataDirs.value_or("(unset)");
    EXPECT_EQ(WindowDataFolder({}), row.folder) << where;
    EXPECT_EQ(ToolDataFolder({}), row.folder) << where;
  }
}

TEST(FrontEnds, takeTheDataFolderGivenOnTheCommandLine) {
  ScopedEnvironment environment;
  environment.Set("XDG_DATA_DIRS", "/usr/share");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data-folder", "/srv/given"},
        std::vector<std::string>{"--data-folder=/srv/given/"}}) {
    EXPECT_EQ(WindowDataFolder(args), "/srv/given/") << args[0];
    EXPECT_EQ(ToolDataFolder(args), "/srv/given/") << args[0];
  }
}

}  // namespace
}  // namespace zemra
