/*
 * Implements path splitting, error classification, the reader and the one-call read and replace.
 * ReadFileHead runs a FileReader through Open and ReadAtMost; ReplaceFile runs a FileReplacer
 * through Create, Write and Commit and stops at the first error.
 */
#include "files/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/FilePaths.h"

namespace zemra {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// slash == 0 covers "/x", whose folder is "/"; "a/b/c" gives "a/b", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileError MakeFileError(FileStep step, int error, const std::string& path,
                        const std::string& located) {
  // Whether the folder of `located` exists goes to FileCauseFromErrno, which is how ENOENT becomes
  // a missing file or a missing folder.
  return FileError{step, FileCauseFromErrno(error, IsFolder(FolderOf(located))), error, path};
}

FileResult FileReader::Open(const std::string& path) {
  Close();
  m_path = path;
  // Non-blocking so that a FIFO cannot stall the open or the read; regular files ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return MakeFileError(FileStep::kOpen, errno, path, path);
  struct stat st {};
  // A folder opens read-only without error, so it is caught here and reported as EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return MakeFileError(FileStep::kOpen, EISDIR, path, path);
  }
  m_fd = fd;
  return std::nullopt;
}

FileResult FileReader::ReadAtMost(std::size_t limit, std::string& bytes) {
  if (m_fd < 0) return FileError{FileStep::kRead, FileCause::kInvalidFile, EBADF, m_path};
  char buffer[4096];
  while (limit > 0) {
    const std::size_t chunk = limit < sizeof buffer ? limit : sizeof buffer;
    const ssize_t got = ::read(m_fd, buffer, chunk);
    if (got < 0 && errno == EINTR) continue;
    // A non-blocking FIFO with nothing to read ends the read with what has come so far, not with
    // an error.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0) return MakeFileError(FileStep::kRead, errno, m_path, m_path);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    limit -= static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

void FileReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

FileContents ReadFileHead(const std::string& path, std::size_t limit) {
  FileContents contents;
  FileReader reader;
  contents.error = reader.Open(path);
  if (!contents.error) contents.error = reader.ReadAtMost(limit, contents.bytes);
  // Bytes read before a failure are dropped, so callers see either the head or nothing.
  if (contents.error) contents.bytes.clear();
  return contents;
}

FileResult ReplaceFile(const std::string& path, std::string_view bytes) {
  FileReplacer replacer;
  if (FileResult error = replacer.Create(path)) return error;
  if (FileResult error = replacer.Write(bytes)) return error;
  return replacer.Commit();
}

}  // namespace zemra
