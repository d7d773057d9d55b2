/*
 * Checks ModuleFolders against a table of program folder, relative data folder and installed
 * folder, one expectation per row, with the row's label printed on failure.
 */
#include "app/ModuleFolders.h"

#include <gtest/gtest.h>

namespace zemra {
namespace {

struct FoldersCase {
  const char* what;
  QString program, relative, installed;
  QStringList expected;
};

TEST(ModuleFolders, besideTheProgramFirstThenItsOwnInstallationThenTheOneItWasBuiltFor) {
  const QString share = QStringLiteral("../share/zemranet");
  // The expected lists give the order: program folder, then the relative folder resolved against
  // it, then the installed folder. A path equal to one already listed adds nothing, as
  // /usr/bin/../share/zemranet and /usr/share/zemranet give one entry. An empty input also adds
  // nothing.
  const FoldersCase cases[] = {
      {"moved installation",
       "/opt/zemra/bin",
       share,
       "/usr/local/share/zemranet",
       {"/opt/zemra/bin", "/opt/zemra/share/zemranet", "/usr/local/share/zemranet"}},
      {"installation in place",
       "/usr/bin",
       share,
       "/usr/share/zemranet",
       {"/usr/bin", "/usr/share/zemranet"}},
      {"staged under a DESTDIR",
       "/tmp/stage/usr/local/bin",
       share,
       "/usr/local/share/zemranet",
       {"/tmp/stage/usr/local/bin", "/tmp/stage/usr/local/share/zemranet",
        "/usr/local/share/zemranet"}},
      {"data folder inside bin",
       "/opt/z/bin",
       "modules",
       "/opt/z/bin/modules",
       {"/opt/z/bin", "/opt/z/bin/modules"}},
      {"no relative folder",
       "/home/ann/zemranet/build/bin",
       "",
       "/usr/local/share/zemranet",
       {"/home/ann/zemranet/build/bin", "/usr/local/share/zemranet"}},
      {"no installed folder",
       "/opt/zemra/bin",
       share,
       "",
       {"/opt/zemra/bin", "/opt/zemra/share/zemranet"}},
  };
  for (const FoldersCase& c : cases) {
    EXPECT_EQ(ModuleFolders(c.program, c.relative, c.installed), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace zemra
