/*
 * Tests the data-folder helpers. DataFolderFor turns HOME and XDG_DATA_HOME values into the
 * program's folder path, and WithTrailingSlash normalises a folder given by hand.
 * PrepareDataFolder creates a folder and returns nullopt on success, or the reason it failed. The
 * PreparedFolder fixture gives each test a fresh temporary root and hands back owner permissions
 * before deleting it.
 */
#include "platform/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/Unprivileged.h"

namespace zemra {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, isTheUsersOwnDataLocation) {
  const std::optional<std::string> unset;
  const std::string ann = "/home/ann";
  // An unset value is nullopt, which the table keeps apart from an empty string.
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> dataHome;
    std::string folder;
  } rows[] = {
      // Unset, empty or relative: the home folder's .local/share.
      {ann, unset, "/home/ann/.local/share/Orvane/Zemranet/"},
      {ann, "", "/home/ann/.local/share/Orvane/Zemranet/"},
      {ann, "data", "/home/ann/.local/share/Orvane/Zemranet/"},
      {ann, "~/data", "/home/ann/.local/share/Orvane/Zemranet/"},
      // Absolute: taken as it is, wherever it points.
      {ann, "/srv/ann", "/srv/ann/Orvane/Zemranet/"},
      {ann, "/home/ann/.data/", "/home/ann/.data/Orvane/Zemranet/"},
      // Cleaned before use.
      {ann, "/srv//ann/./x/../", "/srv/ann/Orvane/Zemranet/"},
      {"/home//ann/", unset, "/home/ann/.local/share/Orvane/Zemranet/"},
      {"/", unset, "/.local/share/Orvane/Zemranet/"},
      // Spaces and non-ASCII characters pass through unchanged.
      {"/home/Zoë Müller", unset, "/home/Zoë Müller/.local/share/Orvane/Zemranet/"},
      // No absolute path anywhere: no folder (the working folder).
      {unset, unset, ""},
      {"relative-home", "", ""},
      {unset, "/srv/z", "/srv/z/Orvane/Zemranet/"},
  };
  // The message names both inputs, so a failing row can be told apart from the others.
  for (const auto& row : rows) {
    EXPECT_EQ(DataFolderFor({row.home, row.dataHome}), row.folder)
        << "HOME=" << row.home.value_or("(unset)")
        << " XDG_DATA_HOME=" << row.dataHome.value_or("(unset)");
  }
}

// An empty folder stays empty rather than becoming "/". Empty is the value DataFolderFor returns
// for the working folder.
TEST(DataFolder, aFolderGivenByHandGetsOneTrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("/srv/z"), "/srv/z/");
  EXPECT_EQ(WithTrailingSlash("/srv/z/"), "/srv/z/");
  EXPECT_EQ(WithTrailingSlash("data"), "data/");
  EXPECT_EQ(WithTrailingSlash(""), "");
}

class PreparedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests from sharing one root.
    root = fs::temp_directory_path() /
           ("zemra-folder-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything an earlier run left under the same name before recreating the root.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner rights are restored first, so remove_all can enter folders a test made read-only with
    // 0555.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

TEST_F(PreparedFolder, aMissingFolderIsMadeWithItsParentsForTheUserAlone) {
  // The path holds a space and a non-ASCII character, and several parents are missing.
  const std::string folder = (root / "home ü/.local/share/Orvane/Zemranet").string() + "/";
  EXPECT_EQ(PrepareDataFolder(folder), std::nullopt);
  ASSERT_TRUE(fs::is_directory(folder));
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  // Only the permission bits are compared; a new folder must be 0700.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Present already: used as it is.
  EXPECT_EQ(PrepareDataFolder(folder), std::nullopt);
  // An empty folder means the working folder: nothing is made, and the call succeeds.
  EXPECT_EQ(PrepareDataFolder(""), std::nullopt);
}

TEST_F(PreparedFolder, aFileInTheWayIsNamed) {
  // A file stands where a parent folder is needed, so the error names that file and not the
  // requested folder.
  std::ofstream(root / "share") << "not a folder";
  EXPECT_EQ(PrepareDataFolder((root / "share/Orvane/Zemranet/").string()),
            (root / "share").string() + " is a file, not a folder");
  std::ofstream(root / "Zemranet") << "not a folder";
  EXPECT_EQ(PrepareDataFolder((root / "Zemranet").string() + "/"),
            (root / "Zemranet").string() + " is a file, not a folder");
}

// The checks run as an unprivileged user, because a privileged process is not stopped by mode
// 0555. The tree is given to that user first so the chmod calls apply to its own folders.
TEST_F(PreparedFolder, aFolderThatCannotBeMadeOrWrittenSaysWhy) {
  const std::string readOnlyHome = (root / "home").string();
  fs::create_directories(readOnlyHome);
  fs::create_directories(root / "locked/Orvane/Zemranet");
  test::GiveToUnprivilegedUser(root.string());
  ::chmod(readOnlyHome.c_str(), 0555);
  ::chmod((root / "locked/Orvane/Zemranet").c_str(), 0555);
  ZEMRA_EXPECT_PASSED_UNPRIVILEGED(test::RunUnprivileged([&] {
    // The expected text is the system's message for EACCES.
    EXPECT_EQ(PrepareDataFolder(readOnlyHome + "/.local/share/Orvane/Zemranet/"),
              "Permission denied");
    EXPECT_EQ(PrepareDataFolder((root / "locked/Orvane/Zemranet/").string()), "Permission denied");
  }));
}

}  // namespace
}  // namespace zemra
