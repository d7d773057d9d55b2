#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "files/FileLayer.h"
#include "files/FilePaths.h"

namespace zemra {

namespace {

// Non-blocking so that a FIFO no one reads is refused instead of hanging the window.
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

bool IsSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file that writing to `path` reaches: symbolic links in its last part are followed, so
// the new file is renamed over the link's target and the link survives. A dangling link gives
// the path its target would have.
std::string FinalTarget(std::string path) {
  for (int hop = 0; hop < kMaxLinks && IsSymlink(path); ++hop) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::string next(target, static_cast<std::size_t>(length));
    if (next.front() == '/') {
      path = next;
    } else {
      const std::string folder = FolderOf(path);
      path = (folder == "/" ? std::string() : folder) + "/" + next;
    }
  }
  return path;
}

std::string TempNameFor(const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  // A long file name plus the suffix could pass the file system's name limit although the
  // destination's own name fits.
  std::string name = NameOf(destination).substr(0, 200);
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%x.%x.%llx.tmp", static_cast<unsigned>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(ticks) & 0xffffffffULL);
  std::string folder = FolderOf(destination);
  if (folder.back() != '/') folder.push_back('/');
  return folder + "." + name + suffix;
}

struct Temporary {
  int fd = -1;
  std::string path;
  int error = 0;
};

Temporary MakeTemporary(const std::string& destination, mode_t mode) {
  Temporary temp;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp.path = TempNameFor(destination);
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (temp.fd >= 0) return temp;
    temp.error = errno;
    if (temp.error != EEXIST) break;
  }
  temp.path.clear();
  return temp;
}

// Gives the new file the old one's owner, group and mode; false when that cannot be done,
// for then the rename would hand the file to someone else or open it to others.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // The mode comes after the owner, whose change clears the set-user and set-group bits; a
  // bit the system drops silently shows in the check.
  const mode_t mode = old.st_mode & 07777;
  return ::fchmod(fd, mode) == 0 && ::fstat(fd, &made) == 0 && (made.st_mode & 07777) == mode;
}

// 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

}  // namespace

FileError FileReplacer::Failure(FileStep step, int error) const {
  return MakeFileError(step, error, m_path, m_destination);
}

FileResult FileReplacer::Create(const std::string& path) {
  Discard();
  m_path = path;
  if (path.empty()) return Failure(FileStep::kCreate, EINVAL);
  m_destination = FinalTarget(path);
  // Opening the old file for writing makes the checks the plain create makes: it follows
  // links and refuses a folder, a file the user may not write and a FIFO that no one reads.
  int fd = ::open(path.c_str(), kWriteFlags);
  int error = errno;
  if (fd < 0 && error == ENOENT) {
    if (!IsSymlink(path)) return CreateNew();
    // A dangling link: the plain create makes the file it points at, and so does this, with
    // the same refusals (a missing target folder, no right to create there).
    fd = ::open(path.c_str(), kWriteFlags | O_CREAT, 0666);
    error = errno;
    m_madeTarget = fd >= 0;
  }
  if (fd < 0) return Failure(FileStep::kCreate, error);
  return Prepare(fd);
}

FileResult FileReplacer::CreateNew() {
  const Temporary temp = MakeTemporary(m_destination, 0666);
  if (temp.fd < 0) return Failure(FileStep::kCreate, temp.error);
  m_fd = temp.fd;
  m_tempPath = temp.path;
  m_mode = Mode::kRename;
  return std::nullopt;
}

FileResult FileReplacer::Prepare(int fd) {
  m_fd = fd;
  struct stat old {};
  if (::fstat(fd, &old) != 0) return Failure(FileStep::kCreate, errno);
  m_regular = S_ISREG(old.st_mode);
  m_oldSize = old.st_size;
  // A rename would leave other hard links with the old text and put a plain file where a
  // FIFO or device was; those are written in place.
  if (m_regular && old.st_nlink == 1) {
    const Temporary temp = MakeTemporary(m_destination, 0600);
    if (temp.fd >= 0 && TakeOwnerAndMode(temp.fd, old)) {
      ::close(fd);
      m_fd = temp.fd;
      m_tempPath = temp.path;
      m_mode = Mode::kRename;
      return std::nullopt;
    }
    // No temporary file beside it (a read-only folder) or not one that can pass for it.
    if (temp.fd >= 0) {
      ::close(temp.fd);
      ::unlink(temp.path.c_str());
    }
  }
  if (!m_regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  m_mode = Mode::kInPlace;
  return std::nullopt;
}

FileResult FileReplacer::Write(std::string_view bytes) {
  if (m_mode == Mode::kInPlace) {
    // Held until Commit, so that nothing of the old text is overwritten before all is known.
    m_pending.append(bytes);
    return std::nullopt;
  }
  if (m_mode != Mode::kRename) {
    return FileError{FileStep::kWrite, FileCause::kInvalidFile, EBADF, m_path};
  }
  if (const int error = WriteAll(m_fd, bytes)) return Failure(FileStep::kWrite, error);
  return std::nullopt;
}

FileResult FileReplacer::Commit() {
  if (m_mode == Mode::kRename) return CommitRename();
  if (m_mode == Mode::kInPlace) return CommitInPlace();
  return FileError{FileStep::kWrite, FileCause::kInvalidFile, EBADF, m_path};
}

FileResult FileReplacer::CommitRename() {
  // The data must be on disk before the rename makes it the file; otherwise a crash right
  // after could leave an empty file where the old one was.
  if (::fsync(m_fd) != 0) return Failure(FileStep::kWrite, errno);
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Failure(FileStep::kWrite, errno);
  if (::rename(m_tempPath.c_str(), m_destination.c_str()) != 0) {
    return Failure(FileStep::kWrite, errno);
  }
  m_tempPath.clear();
  m_madeTarget = false;
  m_mode = Mode::kNone;
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int folder = ::open(FolderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

FileResult FileReplacer::CommitInPlace() {
  const std::string bytes = std::move(m_pending);
  m_pending.clear();
  const auto size = static_cast<off_t>(bytes.size());
  if (m_regular && size > m_oldSize) {
    // The new size is reserved before the first old byte is overwritten, so that a full disk
    // or the file size limit is met while the old file is still whole.
    const int reserved = ::posix_fallocate(m_fd, 0, size);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      (void)::ftruncate(m_fd, m_oldSize);
      return Failure(FileStep::kWrite, reserved);
    }
  }
  if (const int error = WriteAll(m_fd, bytes)) return Failure(FileStep::kWrite, error);
  if (m_regular && ::ftruncate(m_fd, size) != 0) return Failure(FileStep::kWrite, errno);
  if (m_regular && ::fsync(m_fd) != 0) return Failure(FileStep::kWrite, errno);
  const int fd = m_fd;
  m_fd = -1;
  m_madeTarget = false;
  m_mode = Mode::kNone;
  if (::close(fd) != 0) return Failure(FileStep::kWrite, errno);
  return std::nullopt;
}

void FileReplacer::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  // A file made through a dangling link holds nothing of anyone's; the link stays as it was.
  if (m_madeTarget) ::unlink(m_destination.c_str());
  m_madeTarget = false;
  m_pending.clear();
  m_mode = Mode::kNone;
}

}  // namespace zemra
