/*
 * Checks the file layer. FileErrorDescription builds a message from a FileCause and a path, capped
 * at kFileErrorMessageLimit. FileCauseFromErrno maps errno, plus whether the folder exists, to a
 * cause. ReadFileHead reads at most kTextReadLimit bytes and reports an open failure with step,
 * cause and path. ReplaceFile and FileReplacer write a file's new bytes so that a failed or
 * abandoned write leaves the old file unchanged and no extra folder entry. Fixture tests run in a
 * fresh temporary folder, and FileSizeLimit makes a write run out of room partway.
 */
#include "files/FileLayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileLayerFixture.h"

namespace zemra {
namespace {

TEST(FileErrorDescription, givesTheStandardTextWithThePath) {
  struct Case {
    FileCause cause;
    const char* text;
  };
  // Every cause has its own sentence with the path placed inside it.
  const Case cases[] = {
      {FileCause::kGeneric, "An unknown error occurred while accessing /d/f.zcf."},
      {FileCause::kFileNotFound, "/d/f.zcf was not found."},
      {FileCause::kBadPath, "/d/f.zcf contains an incorrect path."},
      {FileCause::kTooManyOpenFiles,
       "Could not open /d/f.zcf because there are too many open files."},
      {FileCause::kAccessDenied, "Access to /d/f.zcf was denied."},
      {FileCause::kInvalidFile, "An incorrect file handle was associated with /d/f.zcf."},
      {FileCause::kRemoveCurrentDir,
       "Could not remove /d/f.zcf because it is the current directory."},
      {FileCause::kDirectoryFull, "Could not create /d/f.zcf because the directory is full."},
      {FileCause::kBadSeek, "Seek failed on /d/f.zcf"},
      {FileCause::kHardIO, "Encountered a hardware I/O error while accessing /d/f.zcf."},
      {FileCause::kSharingViolation, "Encountered a sharing violation while accessing /d/f.zcf."},
      {FileCause::kLockViolation, "Encountered a locking violation while accessing /d/f.zcf."},
      {FileCause::kDiskFull, "Disk full while accessing /d/f.zcf."},
      {FileCause::kEndOfFile, "Attempted to access /d/f.zcf past its end."},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorDescription(c.cause, "/d/f.zcf"), c.text);
}

TEST(FileErrorDescription, isCutAtTheMessageLimit) {
  // A 400-character path makes the message too long. The result keeps its beginning and is cut to
  // exactly the limit.
  const std::string path(400, 'p');
  const std::string text = FileErrorDescription(FileCause::kAccessDenied, path);
  EXPECT_EQ(text.size(), kFileErrorMessageLimit);
  EXPECT_EQ(text.substr(0, 10), "Access to ");
}

TEST(FileCauseFromErrno, mapsErrnoToTheCauses) {
  struct Case {
    int error;
    bool folderExists;
    FileCause cause;
  };
  // ENOENT depends on the folder: with it, the file is not found; without it, the path is wrong.
  // Several errnos share one cause, and 0 or an unlisted value falls back to kGeneric.
  const Case cases[] = {
      {ENOENT, true, FileCause::kFileNotFound},
      {ENOENT, false, FileCause::kBadPath},
      {ENOTDIR, true, FileCause::kBadPath},
      {ENAMETOOLONG, true, FileCause::kBadPath},
      {EMFILE, true, FileCause::kTooManyOpenFiles},
      {ENFILE, true, FileCause::kTooManyOpenFiles},
      {EACCES, true, FileCause::kAccessDenied},
      {EPERM, true, FileCause::kAccessDenied},
      {EROFS, true, FileCause::kAccessDenied},
      {EISDIR, true, FileCause::kAccessDenied},
      {EBADF, true, FileCause::kInvalidFile},
      {ESPIPE, true, FileCause::kBadSeek},
      {EIO, true, FileCause::kHardIO},
      {ETXTBSY, true, FileCause::kSharingViolation},
      {ENOLCK, true, FileCause::kLockViolation},
      {ENOSPC, true, FileCause::kDiskFull},
      {EDQUOT, true, FileCause::kDiskFull},
      {EFBIG, true, FileCause::kDiskFull},
      {EMLINK, true, FileCause::kDirectoryFull},
      {0, true, FileCause::kGeneric},
      {EPROTO, true, FileCause::kGeneric},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileCauseFromErrno(c.error, c.folderExists), c.cause) << c.error;
  }
}

TEST_F(FileLayerTest, readFileHeadReadsAtMostTheLimit) {
  Put(Path("small.zcf"), "abc\r\n");
  FileContents small = ReadFileHead(Path("small.zcf"));
  EXPECT_FALSE(small.error);
  EXPECT_EQ(small.bytes, "abc\r\n");

  // A sparse gigabyte: only its first 4096 bytes are read.
  const std::string big = Path("big.zcf");
  Put(big, "");
  // 1ull << 30 makes a 1,073,741,824-byte file, yet only the read limit comes back.
  fs::resize_file(big, 1ull << 30);
  FileContents head = ReadFileHead(big);
  EXPECT_FALSE(head.error);
  EXPECT_EQ(head.bytes.size(), kTextReadLimit);
}

TEST_F(FileLayerTest, openFailuresNameTheirCause) {
  struct Case {
    std::string path;
    FileCause cause;
  };
  fs::create_directory(m_dir / "folder");
  Put(Path("plain"), "x");
  // A missing file in an existing folder is kFileNotFound. A missing folder, or a path through a
  // regular file, is kBadPath. Opening a directory is kAccessDenied.
  const Case cases[] = {
      {Path("missing.zcf"), FileCause::kFileNotFound},
      {Path("no-folder/missing.zcf"), FileCause::kBadPath},
      {Path("plain/under-a-file.zcf"), FileCause::kBadPath},
      {Path("folder"), FileCause::kAccessDenied},
  };
  for (const Case& c : cases) {
    const FileContents read = ReadFileHead(c.path);
    ASSERT_TRUE(read.error) << c.path;
    EXPECT_EQ(read.error->step, FileStep::kOpen);
    EXPECT_EQ(read.error->cause, c.cause) << c.path;
    // The error keeps the path exactly as it was passed in.
    EXPECT_EQ(read.error->path, c.path);
  }
  EXPECT_EQ(ReadFileHead(Path("missing.zcf")).error->Description(),
            Path("missing.zcf") + " was not found.");
}

TEST_F(FileLayerTest, aFifoIsReadWithoutBlocking) {
  const std::string fifo = Path("fifo.zcf");
  // No writer ever opens this FIFO, so the read must return empty and without error rather than
  // wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FileContents read = ReadFileHead(fifo);
  EXPECT_FALSE(read.error);
  EXPECT_TRUE(read.bytes.empty());
}

TEST_F(FileLayerTest, replaceFileCreatesAndReplacesWithExactlyTheBytes) {
  const std::string path = Path("Config.zcf");
  // An empty FileResult means success, here when the file did not exist before.
  EXPECT_FALSE(ReplaceFile(path, "first\r\n"));
  EXPECT_EQ(Get(path), "first\r\n");
  // The explicit length keeps the NUL bytes in the string, checking the bytes are written as given
  // and not cut at a NUL.
  const std::string second("second\0with nul\r\n", 18);
  EXPECT_FALSE(ReplaceFile(path, second));
  EXPECT_EQ(Get(path), second);
  // One entry means no extra file was left beside the target.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileLayerTest, aMissingFolderMeansTheFileCannotBeCreated) {
  const std::string path = Path("no-folder/CommsSettings.cfg");
  const FileResult error = ReplaceFile(path, "x");
  ASSERT_TRUE(error);
  // The failure is reported at the create step, before any write.
  EXPECT_EQ(error->step, FileStep::kCreate);
  EXPECT_EQ(error->cause, FileCause::kBadPath);
  EXPECT_EQ(error->Description(), path + " contains an incorrect path.");
}

TEST_F(FileLayerTest, aFolderInTheWayIsNotReplaced) {
  fs::create_directory(m_dir / "Recall.zcf");
  const FileResult error = ReplaceFile(Path("Recall.zcf"), "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->step, FileStep::kCreate);
  EXPECT_EQ(error->cause, FileCause::kAccessDenied);
  // The directory in the way is neither removed nor replaced.
  EXPECT_TRUE(fs::is_directory(m_dir / "Recall.zcf"));
}

TEST_F(FileLayerTest, aWriteThatFailsMidwayLeavesTheOldFileByteForByte) {
  const std::string path = Path("Config.zcf");
  const std::string old = "[start]\r\n[Configuration information]\r\nLBL old\r\n[end]\r\n\r\n";
  Put(path, old);
  FileResult error;
  {
    // The block scope restores the size limit and the SIGXFSZ handler before the checks run. A
    // 1000-byte write under a 100-byte limit fails partway, and that failure is reported as
    // kDiskFull.
    FileSizeLimit limit(100);
    error = ReplaceFile(path, std::string(1000, 'n'));
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->step, FileStep::kWrite);
  EXPECT_EQ(error->cause, FileCause::kDiskFull);
  EXPECT_EQ(error->Description(), "Disk full while accessing " + path + ".");
  // The old text is still there byte for byte, so the partial write never reached the target.
  EXPECT_EQ(Get(path), old);
  EXPECT_EQ(Entries(), 1u) << "the temporary file was left behind";
}

TEST_F(FileLayerTest, aReplacerGivenUpBeforeCommitLeavesNoTrace) {
  const std::string path = Path("Config.zcf");
  Put(path, "old");
  {
    // Destroyed after Create and Write with nothing further called, the replacer leaves the old
    // content and removes its own file.
    FileReplacer replacer;
    ASSERT_FALSE(replacer.Create(path));
    ASSERT_FALSE(replacer.Write("new"));
  }
  EXPECT_EQ(Get(path), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileLayerTest, aLongFileNameStillGetsATemporaryFile) {
  // A 254-character name still has to succeed and write the bytes, however the replacer names its
  // own file.
  const std::string path = Path(std::string(250, 'n') + ".zcf");
  EXPECT_FALSE(ReplaceFile(path, "x"));
  EXPECT_EQ(Get(path), "x");
}

}  // namespace
}  // namespace zemra
