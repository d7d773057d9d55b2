#include "platform/DataFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zemra {
namespace {

TEST(DataFolder, isTheFirstSharedDataLocationOutsideTheHomeFolder) {
  const std::optional<std::string> unset;
  const std::string ann = "/home/ann";
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> dataDirs;
    std::string folder;
  } rows[] = {
      // Unset or empty: the standard locations.
      {ann, unset, "/usr/local/share/Orvane/Zemranet/"},
      {ann, "", "/usr/local/share/Orvane/Zemranet/"},
      {ann, "/opt/share/:/usr/share", "/opt/share/Orvane/Zemranet/"},
      // The user's own locations are skipped, wherever the list has them.
      {ann, "/home/ann/.local/share:/srv/data", "/srv/data/Orvane/Zemranet/"},
      {"/home/ann/", "/home/ann:/usr/share", "/usr/share/Orvane/Zemranet/"},
      {ann, "/home/ann/a:/home/ann/b", ""},
      // A folder that only begins like the home folder is not inside it.
      {ann, "/home/anna/share", "/home/anna/share/Orvane/Zemranet/"},
      // Entries are cleaned before they are compared and used.
      {ann, "/usr//share///", "/usr/share/Orvane/Zemranet/"},
      {ann, "/home/ann/../shared/./data", "/home/shared/data/Orvane/Zemranet/"},
      {ann, "/home/ann/./x:/opt", "/opt/Orvane/Zemranet/"},
      {"/home//ann/", "/home/ann/share:/opt", "/opt/Orvane/Zemranet/"},
      {ann, "/", "/Orvane/Zemranet/"},
      // Relative and empty entries are no locations; a list of nothing else is no list.
      {ann, "share:/usr/share", "/usr/share/Orvane/Zemranet/"},
      {ann, "::relative/share:", "/usr/local/share/Orvane/Zemranet/"},
      // Without a home folder, or with "/" for one, nothing counts as the user's.
      {unset, "/home/ann/share", "/home/ann/share/Orvane/Zemranet/"},
      {"/", "/usr/share", "/usr/share/Orvane/Zemranet/"},
      {"relative-home", "/usr/share", "/usr/share/Orvane/Zemranet/"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DataFolderFor({row.home, row.dataDirs}), row.folder)
        << "HOME=" << row.home.value_or("(unset)")
        << " XDG_DATA_DIRS=" << row.dataDirs.value_or("(unset)");
  }
}

TEST(DataFolder, aFolderGivenByHandGetsOneTrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("/srv/z"), "/srv/z/");
  EXPECT_EQ(WithTrailingSlash("/srv/z/"), "/srv/z/");
  EXPECT_EQ(WithTrailingSlash("data"), "data/");
  EXPECT_EQ(WithTrailingSlash(""), "");
}

}  // namespace
}  // namespace zemra
