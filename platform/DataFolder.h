#pragma once

#include <optional>
#include <string>
#include <string_view>

// The data folder: where the window keeps CommsSettings.cfg and its fixed .zcf files, and
// where zemractl finds the window's settings. One rule for both programs, so they always agree.

namespace zemra {

// The program's folder under the user's data location.
inline constexpr std::string_view kDataFolderSubpath = "Orvane/Zemranet/";

// What the rule looks at, as the environment gives it (nullopt when a variable is unset).
struct DataFolderEnvironment {
  std::optional<std::string> home;      // the user's home folder ($HOME)
  std::optional<std::string> dataHome;  // $XDG_DATA_HOME
};

// The user's own data location + "Orvane/Zemranet/", always ending with a slash: $XDG_DATA_HOME
// when it is an absolute path, else the home folder + ".local/share". Empty when neither gives
// an absolute path (the files are then looked for in the working folder). Paths are cleaned of
// "." and ".." and doubled or trailing slashes. The system's shared locations ($XDG_DATA_DIRS)
// are never used: they hold read-only data that no user may write.
std::string DataFolderFor(const DataFolderEnvironment& environment);

// The same for this process: $HOME, or the user's home folder from the user database when
// $HOME is unset or not absolute, and $XDG_DATA_HOME.
std::string ProgramDataFolder();

// `folder` with a trailing slash, so that a file name can be appended; empty stays empty.
// For folders given on the command line.
std::string WithTrailingSlash(std::string folder);

// Makes `folder` usable for the program's files: creates it and any missing parents (new
// folders readable by the user alone, as the user's data location should be), then checks
// that files can be made in it. Nothing when it is usable; otherwise why not, as a phrase
// ("Permission denied", "a file of that name is in the way"). An empty folder (the working
// folder) is left alone.
std::optional<std::string> PrepareDataFolder(const std::string& folder);

}  // namespace zemra
