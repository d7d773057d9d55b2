// A user's first start, and later ones: the window finds its data folder by the user's data
// home, makes it, gives it the installed default configuration, and says once, naming the
// folder, when it cannot be used.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <string>

#include "WindowRig.h"
#include "app/CQorvelControllerApp.h"
#include "support/ScopedEnvironment.h"
#include "support/Unprivileged.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/ControlIds.h"
#include "widgets/ScriptedPrompts.h"

namespace zemra {
namespace {

using test::ScopedEnvironment;

const QByteArray kInstalledDefault =
    "[start]\r\n[Configuration information]\r\nLBL INSTALLED\r\nTFN 0\r\n[end]\r\n\r\n";
const QByteArray kUsersOwn =
    "[start]\r\n[Configuration information]\r\nLBL MINE\r\nTFN 0\r\n[end]\r\n\r\n";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// The program started by a user whose home is in a scratch folder, with an installation whose
// share folder holds `installed` as its default.zcf (nothing when null); the window is closed
// by its close box as soon as it is up.
struct FirstStart {
  QTemporaryDir scratch;
  ScopedEnvironment environment;
  ScriptedPrompts prompts;
  QString title;

  QString Root() const { return scratch.path(); }
  QString Share() const { return Root() + QStringLiteral("/install/share/zemranet"); }

  void Install(const std::optional<QByteArray>& installed) {
    QDir().mkpath(Share());
    if (installed) WriteAll(Share() + QStringLiteral("/default.zcf"), *installed);
  }

  std::string Run(const std::optional<std::string>& dataHome) {
    environment.Set("HOME", (Root() + QStringLiteral("/home/ann")).toStdString());
    environment.Set("XDG_DATA_HOME", dataHome);
    AppOptions options;
    options.prompts = &prompts;
    options.moduleFolders = {ModuleDir()};
    options.defaultConfigFolders = {Share().toStdString()};
    std::string folder;
    options.run = [this, &folder](CQorvelControllerDlg& window) {
      folder = window.DataFolder();
      QTimer::singleShot(0, &window, [this, &window] {
        title = window.windowTitle();
        window.close();
      });
      return window.DoModal();
    };
    CQorvelControllerApp(std::move(options)).InitInstance();
    return folder;
  }

  QStringList Messages() const {
    QStringList texts;
    for (const ScriptedPrompts::Shown& shown : prompts.shown()) texts << shown.text;
    return texts;
  }
};

TEST(FirstStart, theUsersDataFolderIsMadeAndGivenTheInstalledDefault) {
  const struct {
    const char* what;
    std::optional<std::string> dataHome;  // relative to the scratch folder when not absolute
    const char* folder;                   // relative to the scratch folder
  } rows[] = {
      {"no XDG_DATA_HOME", std::nullopt, "/home/ann/.local/share/Orvane/Zemranet/"},
      {"an empty one", "", "/home/ann/.local/share/Orvane/Zemranet/"},
      {"a relative one", "data home", "/home/ann/.local/share/Orvane/Zemranet/"},
      {"an absolute one", "/Zoë's data", "/Zoë's data/Orvane/Zemranet/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FirstStart start;
    start.Install(kInstalledDefault);
    std::optional<std::string> dataHome = row.dataHome;
    if (dataHome && dataHome->starts_with('/')) {
      dataHome = start.Root().toStdString() + *dataHome;
    }
    const std::string folder = start.Run(dataHome);
    EXPECT_EQ(folder, start.Root().toStdString() + row.folder);
    const QString path = QString::fromStdString(folder);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadAll(path + QStringLiteral("default.zcf")), kInstalledDefault);
    // No message at all: the default was there to load, and the settings were written.
    EXPECT_TRUE(start.Messages().isEmpty()) << start.Messages().join(u'|').toStdString();
    EXPECT_EQ(start.title, QStringLiteral("ZEMRAnet - default.zcf"));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("CommsSettings.cfg")));
  }
}

TEST(FirstStart, whatTheFolderAndTheInstallationHoldDecidesWhatIsCopied) {
  const struct {
    const char* what;
    bool folderThere;
    std::optional<QByteArray> usersDefault;  // in the data folder already
    std::optional<QByteArray> installed;     // in the installation's share folder
    QByteArray expected;                     // the data folder's default.zcf afterwards
    bool notFoundMessage;
  } rows[] = {
      {"present without a default", true, std::nullopt, kInstalledDefault, kInstalledDefault,
       false},
      {"present with the user's own", true, kUsersOwn, kInstalledDefault, kUsersOwn, false},
      {"installation without one", false, std::nullopt, std::nullopt, "(none)", true},
      {"installation with a broken one", false, std::nullopt, QByteArray("LBL no header\r\n"),
       "(none)", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FirstStart start;
    start.Install(row.installed);
    const QString folder = start.Root() + QStringLiteral("/xdg/Orvane/Zemranet/");
    if (row.folderThere) QDir().mkpath(folder);
    if (row.usersDefault) WriteAll(folder + QStringLiteral("default.zcf"), *row.usersDefault);
    ASSERT_EQ(start.Run(start.Root().toStdString() + "/xdg"), folder.toStdString());
    EXPECT_EQ(ReadAll(folder + QStringLiteral("default.zcf")), row.expected);
    if (row.notFoundMessage) {
      // As without an installed default: the one message that none is there.
      ASSERT_EQ(start.Messages().size(), 1);
      EXPECT_TRUE(start.Messages()[0].endsWith(QStringLiteral("/default.zcf was not found.")));
    } else {
      EXPECT_TRUE(start.Messages().isEmpty()) << start.Messages().join(u'|').toStdString();
    }
  }
}

TEST(FirstStart, aFileWhereTheFolderShouldBeIsSaidOnceAndTheWindowStillComesUp) {
  FirstStart start;
  start.Install(kInstalledDefault);
  WriteAll(start.Root() + QStringLiteral("/xdg/Orvane"), "in the way");
  const std::string folder = start.Run(start.Root().toStdString() + "/xdg");
  ASSERT_GE(start.Messages().size(), 1);
  EXPECT_EQ(start.Messages()[0],
            QStringLiteral("The data folder %1 cannot be used: %2 is a file, not a folder.\n\n"
                           "The communication settings and the configuration files cannot be "
                           "kept until it can be written.")
                .arg(QString::fromStdString(folder), start.Root() + QStringLiteral("/xdg/Orvane")));
  EXPECT_EQ(start.prompts.shown()[0].caption, QStringLiteral("ZEMRAnet"));
  EXPECT_EQ(start.prompts.shown()[0].icon, PromptIcon::kExclamation);
  EXPECT_FALSE(start.prompts.shown()[0].hadOwner);
  // Then the files fail as files do (the default at start-up, the settings at start-up and at
  // the close), and the window runs all the same.
  const QString path = QString::fromStdString(folder);
  EXPECT_EQ(start.Messages().mid(1),
            (QStringList{path + QStringLiteral("default.zcf contains an incorrect path."),
                         path + QStringLiteral("CommsSettings.cfg contains an incorrect path."),
                         path + QStringLiteral("CommsSettings.cfg contains an incorrect path.")}));
  EXPECT_EQ(start.title, QStringLiteral("ZEMRAnet"));
  EXPECT_EQ(ReadAll(start.Root() + QStringLiteral("/xdg/Orvane")), "in the way");
}

// Permissions bind only an unprivileged user; as root this runs again as one.
TEST(FirstStart, aDataHomeThatCannotBeWrittenIsSaidOnceNamingTheFolder) {
  ZEMRA_RUN_THIS_TEST_UNPRIVILEGED();
  FirstStart start;
  start.Install(kInstalledDefault);
  const QString locked = start.Root() + QStringLiteral("/locked");
  QDir().mkpath(locked);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  const std::string folder = start.Run(locked.toStdString());
  ::chmod(QFile::encodeName(locked).constData(), 0755);
  ASSERT_GE(start.Messages().size(), 1);
  EXPECT_EQ(start.Messages()[0],
            QStringLiteral("The data folder %1 cannot be used: Permission denied.\n\nThe "
                           "communication settings and the configuration files cannot be kept "
                           "until it can be written.")
                .arg(locked + QStringLiteral("/Orvane/Zemranet/")));
  EXPECT_EQ(folder, (locked + QStringLiteral("/Orvane/Zemranet/")).toStdString());
  EXPECT_FALSE(QDir(locked + QStringLiteral("/Orvane")).exists());
}

// What is installed is what a window without any default saves: the panel as the window starts.
TEST(FirstStart, theInstalledDefaultIsThePanelAsTheWindowStarts) {
  FirstStart start;
  start.Install(std::nullopt);
  const QString folder = start.Root() + QStringLiteral("/xdg/Orvane/Zemranet/");
  start.environment.Set("HOME", (start.Root() + QStringLiteral("/home")).toStdString());
  start.environment.Set("XDG_DATA_HOME", (start.Root() + QStringLiteral("/xdg")).toStdString());
  AppOptions options;
  options.prompts = &start.prompts;
  options.moduleFolders = {ModuleDir()};
  options.run = [](CQorvelControllerDlg& window) {
    QTimer::singleShot(0, &window, [&window] {
      window.OnCommand(cmd::kSave);  // "ConfigFile.zcf", the current file without a default
      QTimer::singleShot(0, &window, [&window] { window.OnExit(); });
    });
    return window.DoModal();
  };
  CQorvelControllerApp(std::move(options)).InitInstance();
  const QByteArray saved = ReadAll(folder + QStringLiteral("ConfigFile.zcf"));
  EXPECT_EQ(saved.toStdString(),
            ReadAll(ModuleDir() + QStringLiteral("/default.zcf")).toStdString());
}

}  // namespace
}  // namespace zemra
