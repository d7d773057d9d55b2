// Replacing a file may refuse and change only what "create, replacing" would: permissions as
// the user's, links written through, other hard links and owners kept, and in a folder where
// no temporary file can be made the file written in place. Permission cases run as an
// unprivileged user, since root passes every permission check.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "FileLayerFixture.h"
#include "files/FileLayer.h"
#include "support/Unprivileged.h"

namespace zemra {
namespace {

// Everyone may list and enter a folder with these bits, but no one may write to it. So no new
// entry, such as a temporary file, can be made beside the target, while a file already inside
// stays reachable.
constexpr auto kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// Three cases: a read-only file in a writable folder, a missing file in a read-only folder, and a
// read-only file in a read-only folder. Each must fail at the create step with the access-denied
// text, and leave the folder holding exactly what it held before.
TEST_F(FileLayerTest, aWriteProtectedFileIsLeftAsItWas) {
  // The folder is handed over before rights are dropped, so that the unprivileged body can make
  // its subfolders inside it.
  test::GiveToUnprivilegedUser(m_dir.string());
  ZEMRA_EXPECT_PASSED_UNPRIVILEGED(test::RunUnprivileged([&] {
    const struct {
      const char* folder;
      bool fileThere;
      bool folderWritable;
    } cases[] = {
        {"protected-file", true, true},
        {"new-file-read-only-folder", false, false},
        {"protected-file-read-only-folder", true, false},
    };
    for (const auto& c : cases) {
      const fs::path folder = m_dir / c.folder;
      fs::create_directory(folder);
      const std::string path = (folder / "default.zcf").string();
      if (c.fileThere) {
        Put(path, "old");
        // With only read bits and no write bit, opening the file for writing is refused to anyone
        // but root.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
      }
      if (!c.folderWritable) fs::permissions(folder, kReadOnlyFolder);
      const FileResult error = ReplaceFile(path, "new");
      // Write access comes back before any assertion, so the folder stays removable even when an
      // ASSERT below ends the lambda early.
      fs::permissions(folder, fs::perms::owner_all);
      ASSERT_TRUE(error) << c.folder;
      EXPECT_EQ(error->step, FileStep::kCreate) << c.folder;
      EXPECT_EQ(error->Description(), "Access to " + path + " was denied.");
      // A failed replace must not leave a file where none was, nor take away one that was there.
      EXPECT_EQ(fs::exists(path), c.fileThere) << c.folder;
      if (c.fileThere) {
        EXPECT_EQ(Get(path), "old") << c.folder;
      }
      // Counting entries catches a temporary file left behind: one entry where the old file stood,
      // zero otherwise.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), c.fileThere ? 1 : 0);
    }
  }));
}

// The folder refuses new entries but the file itself is writable, so the replace can only rewrite
// the existing file. Keeping its inode shows it was not swapped for a new one.
TEST_F(FileLayerTest, aReadOnlyFolderWhoseFileIsWritableGetsItWrittenInPlace) {
  const std::string path = Path("CommsSettings.cfg");
  Put(path, "[start]\r\nthe text that was there before\r\n[end]\r\n\r\n");
  test::GiveToUnprivilegedUser(m_dir.string());
  // Both folder and file go to the unprivileged user, so that it can change the folder's mode and
  // write the file.
  test::GiveToUnprivilegedUser(path);
  ZEMRA_EXPECT_PASSED_UNPRIVILEGED(test::RunUnprivileged([&] {
    // The inode is taken before any write; it must still match after each replace.
    const ino_t inode = Stat(path).st_ino;
    fs::permissions(m_dir, kReadOnlyFolder);
    // Longer and shorter than what the file holds: nothing of the old text may stay behind.
    for (const std::string text : {std::string(300, 'L') + "\r\n", std::string("short\r\n")}) {
      // The old text is 50 bytes. The first pass writes 302 bytes over it; the second writes 7
      // bytes over those 302. So the file must also be cut to the new length, not only overwritten
      // from its start.
      EXPECT_FALSE(ReplaceFile(path, text));
      EXPECT_EQ(Get(path), text);
      EXPECT_EQ(Stat(path).st_ino, inode);
    }
    fs::permissions(m_dir, fs::perms::owner_all);
    // Only the one file remains, so the in-place path left no side file.
    EXPECT_EQ(Entries(), 1u);
  }));
}

// The write in place runs out of room partway. The error must point to the write step, and the
// file must again hold exactly the old text.
TEST_F(FileLayerTest, aFullDiskWhileWritingInPlaceLeavesTheOldText) {
  const std::string path = Path("Config.zcf");
  const std::string old = "[start]\r\n[Configuration information]\r\nLBL old\r\n[end]\r\n\r\n";
  Put(path, old);
  test::GiveToUnprivilegedUser(m_dir.string());
  test::GiveToUnprivilegedUser(path);
  ZEMRA_EXPECT_PASSED_UNPRIVILEGED(test::RunUnprivileged([&] {
    fs::permissions(m_dir, kReadOnlyFolder);
    FileResult error;
    {
      FileSizeLimit limit(100);
      // 1000 bytes against a cap of 100 cannot fit, so the write fails after the file has already
      // been opened.
      error = ReplaceFile(path, std::string(1000, 'n'));
    }
    fs::permissions(m_dir, fs::perms::owner_all);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->step, FileStep::kWrite);
    EXPECT_EQ(error->cause, FileCause::kDiskFull);
    EXPECT_EQ(Get(path), old);
    EXPECT_EQ(Entries(), 1u);
  }));
}

// As root, a world-writable file owned by root is put in a folder owned by the unprivileged user.
// A temporary file renamed over it would belong to the user who saved, so the replace must write
// in place and keep uid 0.
TEST_F(FileLayerTest, aFileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user here";
  // The folder is the unprivileged user's, the file root's but writable by all: a rename
  // would hand the file over to the user who saved it.
  const std::string path = Path("Recall.zcf");
  Put(path, "old");
  // Read and write for everyone and no execute bit, so the unprivileged user can write a file it
  // cannot own.
  fs::permissions(path, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                           fs::perms::others_exec));
  test::GiveToUnprivilegedUser(m_dir.string());
  const struct stat before = Stat(path);
  ZEMRA_EXPECT_PASSED_UNPRIVILEGED(
      test::RunUnprivileged([&] { EXPECT_FALSE(ReplaceFile(path, "new")); }));
  const struct stat after = Stat(path);
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(Entries(), 1u);
}

// As root, the file is first given to the unprivileged user and group, so the owner to keep
// differs from the process's own. Without root, only the group and mode are put to the test.
TEST_F(FileLayerTest, replacingKeepsOwnerGroupAndMode) {
  const std::string path = Path("default.zcf");
  Put(path, "old");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  }
  // The setgid bit is set along with 0640, so special bits must survive too. st_mode also holds
  // the file type, so the file must stay a regular file.
  ASSERT_EQ(::chmod(path.c_str(), S_ISGID | 0640), 0);
  const struct stat before = Stat(path);
  EXPECT_FALSE(ReplaceFile(path, "new"));
  const struct stat after = Stat(path);
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Entries(), 1u);
}

// A second name for the same inode must read the new text and the link count must stay 2. A rename
// over the path would leave copy.zcf with "old" and drop the count to 1.
TEST_F(FileLayerTest, otherHardLinksSeeTheNewText) {
  const std::string path = Path("Config.zcf");
  Put(path, "old");
  fs::create_hard_link(path, Path("copy.zcf"));
  EXPECT_FALSE(ReplaceFile(path, "new text"));
  EXPECT_EQ(Get(path), "new text");
  EXPECT_EQ(Get(Path("copy.zcf")), "new text");
  EXPECT_EQ(Stat(path).st_nlink, 2u);
  // Two names and nothing else, so no temporary file is left.
  EXPECT_EQ(Entries(), 2u);
}

// Three links: one direct, one chain through another link, and one dangling. Each must stay a link
// while its final target gets the text. The real file's 0640 mode must also outlive two writes
// through links.
TEST_F(FileLayerTest, symbolicLinksAreWrittenThroughAndStayLinks) {
  fs::create_directory(m_dir / "real");
  Put(Path("real/old.zcf"), "old");
  fs::permissions(Path("real/old.zcf"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(Path("real/old.zcf"), Path("to-file.zcf"));
  // Link targets are relative, so each is resolved from the folder that holds the link: chain.zcf
  // leads to to-file.zcf, which leads to real/old.zcf.
  fs::create_symlink("to-file.zcf", Path("chain.zcf"));
  // A dangling link is written as the plain create writes it: its target is created.
  fs::create_symlink("real/new.zcf", Path("dangling.zcf"));
  const struct {
    const char* link;
    const char* target;
  } cases[] = {
      {"to-file.zcf", "real/old.zcf"},
      {"chain.zcf", "real/old.zcf"},
      {"dangling.zcf", "real/new.zcf"},
  };
  // The first two cases write the same target, so each checks its own text right after its own
  // write.
  for (const auto& c : cases) {
    const std::string text = std::string("written through ") + c.link;
    EXPECT_FALSE(ReplaceFile(Path(c.link), text)) << c.link;
    EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.link;
    EXPECT_EQ(Get(Path(c.target)), text) << c.link;
  }
  EXPECT_EQ(fs::status(Path("real/old.zcf")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // real/ now holds old.zcf and new.zcf, the one made through the dangling link, and nothing more.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "real"), {}), 2);
  // The entries are real/, to-file.zcf, chain.zcf and dangling.zcf.
  EXPECT_EQ(Entries(), 4u);
}

// Each link leads somewhere no file can be written: into a missing folder, at a directory, or at
// itself. Each must fail at create with its own cause. The error must name the link's path, not
// the target, and the link must be left untouched.
TEST_F(FileLayerTest, linksThatCannotBeWrittenThroughAreRefusedAndLeftAsTheyAre) {
  fs::create_directory(m_dir / "folder");
  const struct {
    const char* link;
    const char* target;
    FileCause cause;
  } cases[] = {
      {"into-nowhere.zcf", "no-folder/x.zcf", FileCause::kBadPath},
      {"to-folder.zcf", "folder", FileCause::kAccessDenied},
      {"loop.zcf", "loop.zcf", FileCause::kBadPath},
  };
  // All links are made before any replace, so the final count of 4 is the three links plus the
  // folder.
  for (const auto& c : cases) fs::create_symlink(c.target, Path(c.link));
  for (const auto& c : cases) {
    const FileResult error = ReplaceFile(Path(c.link), "new");
    ASSERT_TRUE(error) << c.link;
    EXPECT_EQ(error->step, FileStep::kCreate) << c.link;
    EXPECT_EQ(error->cause, c.cause) << c.link;
    EXPECT_EQ(error->path, Path(c.link));
    // The target read back unchanged shows the link was not replaced by a regular file.
    EXPECT_EQ(fs::read_symlink(Path(c.link)), c.target);
  }
  EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
  EXPECT_EQ(Entries(), 4u);
}

// A save made through a dangling link creates the target file. When that save runs out of room,
// the file it made must be removed again, leaving the link dangling as before.
TEST_F(FileLayerTest, aFileMadeThroughADanglingLinkGoesAgainWhenTheSaveFails) {
  const std::string link = Path("default.zcf");
  fs::create_symlink("made.zcf", link);
  {
    // A FileReplacer used for Create and Write only, then dropped at the end of the block. Both
    // calls must return no error.
    FileReplacer given;
    ASSERT_FALSE(given.Create(link));
    ASSERT_FALSE(given.Write("new"));
  }
  FileResult error;
  {
    // 100 bytes against a cap of 10 makes the write fail with kDiskFull.
    FileSizeLimit limit(10);
    error = ReplaceFile(link, std::string(100, 'n'));
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->cause, FileCause::kDiskFull);
  EXPECT_FALSE(fs::exists(Path("made.zcf")));
  EXPECT_TRUE(fs::is_symlink(link));
  // Only the link remains in the folder.
  EXPECT_EQ(Entries(), 1u);
}

// No one has the FIFO open for reading. The replace must return at once with kHardIO at the create
// step, and the FIFO must not be turned into a regular file.
TEST_F(FileLayerTest, aFifoNoOneReadsIsRefusedAtOnceAndStaysAFifo) {
  const std::string fifo = Path("CommsSettings.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FileResult error = ReplaceFile(fifo, "new");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->step, FileStep::kCreate);
  EXPECT_EQ(error->cause, FileCause::kHardIO);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace zemra
