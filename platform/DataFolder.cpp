#include "platform/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zemra {

namespace {

constexpr const char* kDefaultDataDirs[] = {"/usr/local/share", "/usr/share"};

std::vector<std::string> Split(std::string_view list, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(separator, start), list.size());
    parts.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// An absolute path without ".", "..", doubled or trailing slashes, by its text alone (no link
// is followed, nothing need exist): "/usr//share/" and "/usr/lib/../share" are "/usr/share".
std::string Cleaned(const std::string& path) {
  std::vector<std::string> parts;
  for (std::string& part : Split(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string cleaned;
  for (const std::string& part : parts) cleaned += "/" + part;
  return cleaned.empty() ? "/" : cleaned;
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

bool Inside(const std::string& path, const std::string& home) {
  if (home.empty() || home == "/") return false;
  return (path + "/").starts_with(home + "/");
}

std::vector<std::string> Locations(const std::optional<std::string>& dataDirs) {
  std::vector<std::string> locations;
  if (dataDirs) {
    for (const std::string& entry : Split(*dataDirs, ':')) {
      if (IsAbsolute(entry)) locations.push_back(Cleaned(entry));
    }
  }
  if (locations.empty()) locations.assign(std::begin(kDefaultDataDirs), std::end(kDefaultDataDirs));
  return locations;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> UserDatabaseHome() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::string DataFolderFor(const DataFolderEnvironment& environment) {
  const std::string home =
      environment.home && IsAbsolute(*environment.home) ? Cleaned(*environment.home) : "";
  for (const std::string& location : Locations(environment.dataDirs)) {
    if (Inside(location, home)) continue;
    return WithTrailingSlash(location) + std::string(kDataFolderSubpath);
  }
  return {};
}

std::string ProgramDataFolder() {
  DataFolderEnvironment environment{Variable("HOME"), Variable("XDG_DATA_DIRS")};
  if (!environment.home || environment.home->empty()) environment.home = UserDatabaseHome();
  return DataFolderFor(environment);
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace zemra
