#include "files/DefaultConfigSeed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "files/ConfigFile.h"
#include "files/FileLayer.h"
#include "platform/DataFolder.h"

namespace zemra {

namespace {

// Any entry of that name counts, a dangling link or a folder too: what is there is the user's.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> ReadableDefault(const std::vector<std::string>& sourceFolders) {
  for (const std::string& folder : sourceFolders) {
    if (folder.empty()) continue;
    const FileContents contents = ReadFileHead(WithTrailingSlash(folder) + kDefaultConfigFileName);
    if (contents.error) continue;
    if (ParseConfigFile(contents.bytes).status == TextFormat::kOk) return contents.bytes;
  }
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ::fsync(fd) == 0;
}

// Written under a temporary name, then linked to its own: link() never replaces, so a file the
// user put there in the meantime wins, and nobody ever sees half a copy.
bool PutInPlace(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".seed-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  const bool linked = written && closed && ::link(temporary.c_str(), path.c_str()) == 0;
  ::unlink(temporary.c_str());
  return linked;
}

}  // namespace

SeedOutcome SeedDefaultConfig(const std::string& dataFolder,
                              const std::vector<std::string>& sourceFolders) {
  const std::string target = dataFolder + kDefaultConfigFileName;
  if (Exists(target)) return SeedOutcome::kPresent;
  const std::optional<std::string> bytes = ReadableDefault(sourceFolders);
  if (!bytes) return SeedOutcome::kNoSource;
  if (PutInPlace(target, *bytes)) return SeedOutcome::kCopied;
  return Exists(target) ? SeedOutcome::kPresent : SeedOutcome::kFailed;
}

}  // namespace zemra
