#pragma once

#include <optional>
#include <string>
#include <string_view>

// The data folder: where the window keeps CommsSettings.cfg and its fixed .zcf files, and
// where zemractl finds the window's settings. One rule for both programs, so they always agree.

namespace zemra {

// The program's folder under the machine's shared data location.
inline constexpr std::string_view kDataFolderSubpath = "Orvane/Zemranet/";

// What the rule looks at, as the environment gives it (nullopt when a variable is unset).
struct DataFolderEnvironment {
  std::optional<std::string> home;      // the user's home folder ($HOME)
  std::optional<std::string> dataDirs;  // $XDG_DATA_DIRS
};

// The first shared data location + "Orvane/Zemranet/", always ending with a slash; empty when
// there is none (the files are then looked for in the working folder). The locations are the
// entries of $XDG_DATA_DIRS, or /usr/local/share and /usr/share when it is unset, empty or
// holds no absolute entry; each is cleaned of "." and ".." and doubled or trailing slashes.
// Relative entries and those inside the home folder are skipped: the user's own locations
// (also $XDG_DATA_HOME, which is never looked at) are not the machine's. A home folder of "/"
// holds nothing here, or no location could ever be found. The folder is never created.
std::string DataFolderFor(const DataFolderEnvironment& environment);

// The same for this process: $HOME, or the user's home folder from the user database when
// $HOME is unset or empty, and $XDG_DATA_DIRS.
std::string ProgramDataFolder();

// `folder` with a trailing slash, so that a file name can be appended; empty stays empty.
// For folders given on the command line.
std::string WithTrailingSlash(std::string folder);

}  // namespace zemra
