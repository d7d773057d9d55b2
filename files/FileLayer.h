#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/FileError.h"
#include "files/TextLines.h"

// The program's file access: reading the head of a settings file and replacing a file as a
// whole. Every failure comes back as a FileError that names the step, the cause and the path.

namespace zemra {

// An existing file opened for reading. Directories are refused at Open; FIFOs and other
// special files are read without blocking, so no path can hang the window.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() { Close(); }

  FileResult Open(const std::string& path);
  // Appends at most `limit` bytes from the current position to `bytes`; fewer at the end of
  // the file.
  FileResult ReadAtMost(std::size_t limit, std::string& bytes);
  void Close();

 private:
  int m_fd = -1;
  std::string m_path;
};

// Replaces a file as "create, replacing" would, without ever leaving a half-written one where
// that can be helped. Create refuses exactly what such a create refuses (a folder, a file the
// user may not write, a missing folder), with the same cause. The new text then goes to a
// temporary file beside the old one, which is flushed and renamed over it, keeping its mode,
// owner and group. Where a rename would change what others see, the file is written in place
// instead, after its new size has been reserved on disk: when it has other hard links, when
// it is no regular file, when its owner or group cannot be kept, and when no temporary file
// can be made beside it (a read-only folder whose files are writable). A symbolic link is
// written through to its target and stays a link; a dangling one gets its target created.
//
// Until Commit succeeds the old file stays byte for byte as it was; a replacer destroyed
// without a successful Commit removes its temporary file and any file that Create made.
class FileReplacer {
 public:
  FileReplacer() = default;
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;
  ~FileReplacer() { Discard(); }

  // Fails at the step kCreate with the cause the plain create would give.
  FileResult Create(const std::string& path);
  FileResult Write(std::string_view bytes);
  FileResult Commit();

 private:
  enum class Mode { kNone, kRename, kInPlace };

  FileResult CreateNew();
  FileResult Prepare(int fd);
  FileResult CommitRename();
  FileResult CommitInPlace();
  void Discard();
  FileError Failure(FileStep step, int error) const;

  Mode m_mode = Mode::kNone;
  int m_fd = -1;              // the temporary file, or the file itself when written in place
  std::string m_path;         // as the caller gave it, for messages
  std::string m_destination;  // where the new file goes: the path, or a symlink's target
  std::string m_tempPath;
  std::string m_pending;  // written in place: the new text, put into the file at Commit
  bool m_regular = true;
  std::int64_t m_oldSize = 0;
  bool m_madeTarget = false;  // Create made the file (through a dangling link)
};

struct FileContents {
  std::string bytes;
  FileResult error;
};

// Opens `path`, reads at most `limit` bytes from its start and closes it.
FileContents ReadFileHead(const std::string& path, std::size_t limit = kTextReadLimit);

// Creates or replaces `path` with exactly `bytes`, as FileReplacer does.
FileResult ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace zemra
