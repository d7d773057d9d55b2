#include "platform/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zemra {

namespace {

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
  std::string location;
  if (environment.dataHome && IsAbsolute(*environment.dataHome)) {
    location = Cleaned(*environment.dataHome);
  } else if (environment.home && IsAbsolute(*environment.home)) {
    location = WithTrailingSlash(Cleaned(*environment.home)) + ".local/share";
  } else {
    return {};
  }
  return WithTrailingSlash(location) + std::string(kDataFolderSubpath);
}

std::string ProgramDataFolder() {
  DataFolderEnvironment environment{Variable("HOME"), Variable("XDG_DATA_HOME")};
  if (!environment.home || !IsAbsolute(*environment.home)) environment.home = UserDatabaseHome();
  return DataFolderFor(environment);
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> PrepareDataFolder(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  // Each missing folder from the top down, so that a missing parent is made too.
  std::string path;
  for (const std::string& part : Split(folder, '/')) {
    if (part.empty()) continue;
    path += (path.empty() && !IsAbsolute(folder) ? "" : "/") + part;
    if (::mkdir(path.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && ::stat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      return path + " is a file, not a folder";
    }
    // A parent that exists but may not be written or searched: the folder below it may exist
    // all the same, so that is what decides.
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) break;
    return std::string(std::strerror(error));
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace zemra
