/*
 * Drives the real main window through WindowRig: its controls and their module texts, the first
 * connection attempt, the keys it ignores, and how the communication settings file is read,
 * written back and reported on. Each test builds a fresh window in the fixture's rig. Prompt
 * answers are scripted before the action that asks them, and the texts shown are checked
 * afterwards. The settings cases cover a fresh folder, garbage, a bad value, a missing folder, a
 * dangling link, a folder in the file's place and a read-only folder. The permission tests run
 * themselves again as an unprivileged user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <set>

#include "WindowRig.h"
#include "files/CommsSettingsFile.h"
#include "support/Unprivileged.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"

namespace zemra {
namespace {

// Every control the window's parts name, by ID.
const int kControls[] = {
    193,  1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1014, 1015, 1017, 1018, 1019, 1020, 1021,
    1022, 1027, 1030, 1032, 1033, 1034, 1035, 1036, 1038, 1040, 1041, 1042, 1043, 1044, 1045, 1047,
    1048, 1050, 1051, 1053, 1054, 1055, 1056, 1057, 1058, 1060, 1062, 1063, 1064, 1065, 1066, 1067,
    1068, 1070, 1072, 1073, 1074, 1075, 1076, 1079, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1089,
    1090, 1091, 1092, 1094, 1095, 1096, 1098, 1104, 1106, 1108, 1111, 1113, 1115, 1117, 1118, 1119,
    1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 2111, 2112, 2114, 2115};

// Each pair names a control and the module string index its text must equal; several controls
// share one string.
const std::pair<int, int> kControlTexts[] = {
    {1001, 18}, {1002, 19}, {1003, 20}, {1004, 14}, {1005, 15}, {1006, 16}, {1007, 17}, {1014, 47},
    {1018, 21}, {1019, 22}, {1021, 23}, {1022, 2},  {1027, 40}, {1030, 41}, {1033, 5},  {1034, 26},
    {1038, 7},  {1040, 8},  {1041, 24}, {1042, 25}, {1044, 39}, {1074, 6},  {1075, 27}, {1076, 28},
    {1079, 23}, {1083, 43}, {1084, 42}, {1094, 58}, {1118, 12}, {1119, 47}, {1120, 39}, {1121, 49},
    {1122, 48}, {1123, 72}, {1124, 55}, {1125, 56}, {1126, 57}, {1127, 55}, {1128, 56}, {1129, 57},
    {2114, 73}, {2115, 74}, {1082, 191}};

// Returns an empty string for widget types without a text, so a pair naming such a control fails
// unless its module string is empty.
QString TextOf(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  return {};
}

std::string SettingsText(const CommsSettings& s) {
  return ComposeCommsSettings(s);
}

// A one-to-one serial line, the one link on which the panel's unit address is edited: the
// settings a fresh folder is given, but for the mode.
QByteArray SerialOneToOneSettings() {
  // The defaults written to a fresh folder, with only the mode switched to serial, so that the
  // unit-address field 2112 is editable.
  CommsSettings s = CommsSettings::FileDefaults();
  s.UseTcpMode = false;
  return QByteArray::fromStdString(SettingsText(s));
}

class MainWindow : public ::testing::Test {
 protected:
  WindowRig rig;
  // Valid only after rig.Build(), which every test calls first.
  CQorvelControllerDlg& w() { return *rig.window; }
};

TEST_F(MainWindow, comesUpFromForm1008WithItsFurniture) {
  rig.Build();
  EXPECT_EQ(w().windowTitle(), "ZEMRAnet");
  for (int id : kControls) EXPECT_NE(w().Control(id), nullptr) << "control " << id;
  for (const auto& [control, string] : kControlTexts)
    EXPECT_EQ(TextOf(w().Control(control)), w().ModuleString(string)) << "control " << control;

  for (int id : {1130, 1131}) {
    auto* combo = w().Control<QComboBox>(id);
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(0), "Low Alarm");
    EXPECT_EQ(combo->itemText(4), "Obscuration Alarm");
  }
  // Averager, peak picker and the ratio-only controls start hidden, spins with their buddies.
  for (int id : {1001, 1055, 1072, 1002, 1003, 1018, 1019, 1021, 1056, 1043, 1063, 1064, 1057, 1045,
                 1041, 1042, 1123, 2114, 2115})
    EXPECT_FALSE(w().Control(id)->isVisible()) << "control " << id;
  EXPECT_TRUE(w().Control(1088)->isVisible());

  auto* averaging = w().Control<CListSpinCtrl>(1055);
  EXPECT_EQ(averaging->Items(), CQRVSerialPort::GetAveragingTimes());
  EXPECT_EQ(averaging->GetIndex(), 0);
  // The averaging spin starts at index 0 and its buddy is read-only, so a value can be changed
  // only by stepping through the list.
  EXPECT_TRUE(averaging->Buddy()->isReadOnly());
  EXPECT_EQ(w().Control<CListSpinCtrl>(1057)->Items(), CQRVSerialPort::GetDecayRates());
  auto* calibration = w().Control<CDecimalSpinCtrl>(1113);
  EXPECT_EQ(calibration->Minimum(), 800);
  EXPECT_EQ(calibration->Maximum(), 1200);
  EXPECT_EQ(calibration->StepSize(), 1);
  EXPECT_EQ(w().Control<CDecimalSpinCtrl>(1089)->Buddy(), w().Control(1088));

  EXPECT_FALSE(w().Control<QLabel>(193)->pixmap().isNull());
  EXPECT_FALSE(w().Control<QLabel>(1062)->pixmap().isNull());
  auto* toolbar = w().Control(1009)->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_EQ(toolbar->actions().size(), 2);
  EXPECT_EQ(toolbar->iconSize(), QSize(40, 40));
  EXPECT_FALSE(toolbar->actions()[0]->icon().isNull());

  // Each action's data holds its command ID, which the menu loop below reads too.
  EXPECT_EQ(toolbar->actions()[0]->data().toInt(), 1102);
  EXPECT_EQ(toolbar->actions()[1]->data().toInt(), 1099);

  std::set<int> menuCommands;
  // Collects the command ID of every menu item, skipping separators; a set, so a command listed
  // twice is counted once.
  for (QAction* popup : w().findChild<QMenuBar*>()->actions())
    for (QAction* item : popup->menu()->actions()) {
      if (item->isSeparator()) continue;
      menuCommands.insert(item->data().toInt());
      // One action per command: the toolbar's buttons are the menu's items.
      if (item->data().toInt() == 1102) {
        EXPECT_EQ(item, toolbar->actions()[0]);
      }
    }
  EXPECT_EQ(menuCommands, (std::set<int>{1093, 1103, 57600, 57601, 57603, 1097, 1099, 1102,
                                         cmd::kViewTrend, cmd::kViewTraffic, cmd::kStartRecording,
                                         cmd::kStopRecording, cmd::kHelpGuide, cmd::kAbout}));
  // The startup message about the missing default configuration has already been taken off the
  // record by Build, so any other prompt fails here.
  EXPECT_TRUE(rig.prompts.shown().empty());
}

TEST_F(MainWindow, firstAttemptIsScheduledTwoSecondsAfterStartAndCommandsFollowTheRules) {
  rig.Build();
  EXPECT_TRUE(w().IsConnecting());
  EXPECT_FALSE(w().IsConnected());
  // The first attempt waits 2000 ms on the connect timer, and polling does not start until a
  // connection is made.
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);
  EXPECT_FALSE(rig.timers->IsRunning(timer::kPoll));
  for (int id : {1093, 1103, 57600, 57601, 57603, 1097})
    EXPECT_TRUE(w().IsCommandEnabled(id)) << id;
  EXPECT_FALSE(w().IsCommandEnabled(1102));
  EXPECT_FALSE(w().IsCommandEnabled(1099));
}

TEST_F(MainWindow, enterAndEscapeDoNothing) {
  rig.Build();
  w().activateWindow();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&w(), key);
    // Each key goes to the window and to the unit-address field; calling accept and reject
    // directly must not close the window either.
    QTest::keyClick(w().Control(2112), key);
  }
  w().accept();
  w().reject();
  EXPECT_TRUE(w().isVisible());
  EXPECT_TRUE(rig.prompts.shown().empty());
}

TEST_F(MainWindow, firstStartWritesTheDefaultSettings) {
  rig.Build();
  EXPECT_EQ(ReadAll(rig.SettingsPath()).toStdString(), SettingsText(CommsSettings::FileDefaults()));
  EXPECT_EQ(w().Comms(), CommsSettings::FileDefaults());
  // A fresh folder gets the defaults, and the address field shows a unit address of 1.
  EXPECT_EQ(w().Control<QLineEdit>(2112)->text(), "1");
}

TEST_F(MainWindow, closeBoxWritesTheSettingsEvenWhenTheUserStays) {
  WriteAll(rig.SettingsPath(), SerialOneToOneSettings());
  rig.Build();
  // The file is removed, so a file present after close can only come from the close writing it.
  QFile::remove(rig.SettingsPath());
  w().MarkPanelEdited();
  w().Control<QLineEdit>(2112)->setText("7");
  // Answering No keeps the window open, yet the settings, with the typed address 7, are still
  // written.
  rig.prompts.AnswerNo();
  w().close();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kQuestion);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(51));
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(1));
  EXPECT_TRUE(w().isVisible());
  CommsSettings expected = CommsSettings::FileDefaults();
  expected.UseTcpMode = false;
  expected.SerialUnitAddress = 7;
  EXPECT_EQ(ReadAll(rig.SettingsPath()).toStdString(), SettingsText(expected));

  rig.prompts.AnswerYes();
  w().close();
  EXPECT_FALSE(w().isVisible());
}

// Exit and Ctrl+Q keep a change made in Communication Settings as the close box does.
TEST_F(MainWindow, exitFromTheMenuWritesTheSettingsAsTheCloseBoxDoes) {
  rig.Build();
  QFile::remove(rig.SettingsPath());
  // The file is removed first, so its reappearance shows that the exit command wrote it.
  w().OnCommand(1103);
  EXPECT_FALSE(w().isVisible());
  EXPECT_EQ(ReadAll(rig.SettingsPath()).toStdString(), SettingsText(CommsSettings::FileDefaults()));
  EXPECT_TRUE(rig.prompts.shown().empty());  // nothing unsaved to ask about
}

TEST_F(MainWindow, anInvalidUnitAddressKeepsTheSettingsFileAsItWas) {
  WriteAll(rig.SettingsPath(), SerialOneToOneSettings());
  rig.Build();
  const QByteArray before = ReadAll(rig.SettingsPath());
  struct Case {
    const char* typed;
    QString message;
  };
  // 255 and 0 are both refused with module string 104, while text that is not a whole number gets
  // a fixed message.
  const Case cases[] = {{"255", w().ModuleString(104)},
                        {"0", w().ModuleString(104)},
                        {"12a", QStringLiteral("Enter an integer.")},
                        {"1.5", QStringLiteral("Enter an integer.")}};
  for (const Case& c : cases) {
    // Clears the record, so each case counts only its own prompt.
    rig.prompts.Clear();
    w().Control<QLineEdit>(2112)->setText(c.typed);
    EXPECT_FALSE(w().SaveCommsSettings()) << c.typed;
    ASSERT_EQ(rig.prompts.shown().size(), 1u) << c.typed;
    EXPECT_EQ(rig.prompts.shown()[0].text, c.message);
    EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(1));
    // A refused save leaves the file byte-for-byte as it was before.
    EXPECT_EQ(ReadAll(rig.SettingsPath()), before);
  }
  // Cleared while no thermometer is connected: the address kept in the record is saved.
  w().Control<QLineEdit>(2112)->setText("");
  EXPECT_TRUE(w().SaveCommsSettings());
  EXPECT_EQ(ReadAll(rig.SettingsPath()), before);
}

TEST_F(MainWindow, settingsFromTheFileReachTheWindow) {
  WriteAll(rig.SettingsPath(),
           "[start]\n[Communication Settings]\nSerialAddress 5\nSerialUnitAddress 9\n"
           "UseTcpMode 0\nIpAddress 127.0.0.9\n[end]\n");
  rig.Build();
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(w().Comms().SerialAddress, 5);
  EXPECT_FALSE(w().Comms().UseTcpMode);
  EXPECT_EQ(w().Comms().IpAddress, "127.0.0.9");
  // Fields the file leaves out keep the construction values.
  EXPECT_EQ(w().Comms().SerialBaudRate, 3);
  EXPECT_EQ(w().Control<QLineEdit>(2112)->text(), "9");
  // Read-only here, because with SerialUnitAddress 9 the unit is reached by its bus address.
  EXPECT_TRUE(w().Control<QLineEdit>(2112)->isReadOnly());  // reached by its bus address

  // Closing writes the record back as it was read, the unit address included.
  rig.prompts.AnswerYes();
  w().close();
  // The record is written back with CRLF line endings.
  EXPECT_NE(ReadAll(rig.SettingsPath()).indexOf("SerialUnitAddress 9\r\n"), -1);
}

TEST_F(MainWindow, aSettingsFileOfGarbageGivesTheFormatErrorAndTheDefaults) {
  // The length is given because the bytes include a NUL, which would otherwise end the array
  // early.
  WriteAll(rig.SettingsPath(), QByteArray("\x00\xff garbage \x01[end]", 17));
  rig.Build();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(53));
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(1));
  // After a format error, the window holds the construction values, not the file defaults.
  EXPECT_EQ(w().Comms(), CommsSettings());
  EXPECT_TRUE(w().IsConnecting());
}

TEST_F(MainWindow, aBadValueKeepsTheKeysReadBeforeIt) {
  WriteAll(rig.SettingsPath(),
           "[Communication Settings]\nSerialAddress 4\nSerialPort \nSerialUnitAddress 8\n[end]\n");
  rig.Build();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(53));
  EXPECT_EQ(w().Comms().SerialAddress, 4);
  EXPECT_EQ(w().Comms().SerialUnitAddress, 1);
}

TEST_F(MainWindow, aMissingDataFolderShowsAFileErrorForEachFileAndTheWindowStillWorks) {
  const std::string missing = rig.dataDir.path().toStdString() + "/not-there/";
  // Build's Forget matches only the "was not found" text for the rig's own folder, so both file
  // errors for the missing folder stay on the record.
  rig.Build({}, missing);
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(50));
  EXPECT_EQ(rig.prompts.shown()[0].text,
            QString::fromStdString(missing) + "default.zcf contains an incorrect path.");
  EXPECT_EQ(rig.prompts.shown()[1].caption, w().ModuleString(50));
  EXPECT_TRUE(rig.prompts.shown()[1].text.contains("CommsSettings.cfg"));
  EXPECT_EQ(w().Comms(), CommsSettings::FileDefaults());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  // The window must not create the missing folder.
  EXPECT_FALSE(QDir(QString::fromStdString(missing)).exists());  // never created
}

TEST_F(MainWindow, aSettingsFileThatIsADanglingLinkGetsItsTargetWrittenWithTheDefaults) {
  // The settings kept elsewhere, the file there not made yet.
  QTemporaryDir elsewhere;
  const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("zemranet.cfg"));
  // The link is made before the target exists, so it dangles.
  ASSERT_TRUE(QFile::link(target, rig.SettingsPath()));
  rig.Build();
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(w().Comms(), CommsSettings::FileDefaults());
  // The link itself is kept, and the defaults are written to its target.
  EXPECT_TRUE(QFileInfo(rig.SettingsPath()).isSymLink());
  EXPECT_EQ(ReadAll(target).toStdString(), SettingsText(CommsSettings::FileDefaults()));
}

TEST_F(MainWindow, aSettingsFileThatIsAFolderShowsTheFileErrorAndStaysAsItIs) {
  ASSERT_TRUE(QDir(rig.dataDir.path()).mkdir(QStringLiteral("CommsSettings.cfg")));
  // A file inside the folder, whose content must survive the window's failed write.
  WriteAll(QDir(rig.SettingsPath()).filePath(QStringLiteral("kept.txt")), "kept");
  rig.Build();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(50));
  EXPECT_EQ(rig.prompts.shown()[0].text, "Access to " + rig.SettingsPath() + " was denied.");
  EXPECT_EQ(w().Comms(), CommsSettings::FileDefaults());
  EXPECT_TRUE(QFileInfo(rig.SettingsPath()).isDir());
  EXPECT_EQ(ReadAll(QDir(rig.SettingsPath()).filePath(QStringLiteral("kept.txt"))), "kept");
}

// Permissions bind only an unprivileged user, so as root these tests run again as one, each
// in a fresh process of its own.
TEST_F(MainWindow, aDataFolderThatCannotBeWrittenShowsTheFileErrorOnClose) {
  ZEMRA_RUN_THIS_TEST_UNPRIVILEGED();
  // A read-only folder whose settings file is write-protected or gone.
  for (const bool fileThere : {true, false}) {
    WindowRig rig;
    rig.Build();
    const QByteArray folder = QFile::encodeName(rig.dataDir.path());
    const QByteArray file = QFile::encodeName(rig.SettingsPath());
    const QByteArray saved = ReadAll(rig.SettingsPath());
    if (fileThere) {
      ASSERT_EQ(chmod(file.constData(), 0444), 0);
    } else {
      ASSERT_TRUE(QFile::remove(rig.SettingsPath()));
    }
    // With the folder at 0555, a new file cannot be created in it, so neither case can be saved by
    // making a file.
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);
    rig.prompts.AnswerNo();
    // Marking the panel edited makes close ask its question; answering No keeps the window open
    // after the save fails.
    rig.window->MarkPanelEdited();
    rig.window->close();
    // Permissions are restored before any assertion, so QTemporaryDir can remove the folder.
    chmod(folder.constData(), 0755);
    ASSERT_GE(rig.prompts.shown().size(), 2u) << fileThere;
    EXPECT_EQ(rig.prompts.shown()[0].caption, rig.window->ModuleString(50));
    EXPECT_EQ(rig.prompts.shown()[0].text, "Access to " + rig.SettingsPath() + " was denied.");
    EXPECT_EQ(QFile::exists(rig.SettingsPath()), fileThere);
    if (fileThere) {
      EXPECT_EQ(ReadAll(rig.SettingsPath()), saved);
    }
  }
}

TEST_F(MainWindow, aReadOnlyDataFolderWithAWritableSettingsFileIsSavedInPlace) {
  ZEMRA_RUN_THIS_TEST_UNPRIVILEGED();
  WriteAll(rig.SettingsPath(), "[Communication Settings]\nSerialAddress 5\n[end]\n");
  rig.Build();
  const QByteArray folder = QFile::encodeName(rig.dataDir.path());
  const QByteArray file = QFile::encodeName(rig.SettingsPath());
  struct stat st {};
  ASSERT_EQ(stat(file.constData(), &st), 0);
  // The inode is kept to show that the save rewrote the same file rather than putting a new one in
  // its place.
  const ino_t inode = st.st_ino;
  ASSERT_EQ(chmod(folder.constData(), 0555), 0);
  const CommsSettings comms = w().Comms();
  rig.prompts.AnswerYes();
  w().close();
  chmod(folder.constData(), 0755);
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(ReadAll(rig.SettingsPath()).toStdString(), SettingsText(comms));
  ASSERT_EQ(stat(file.constData(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);
  // Only the settings file is in the folder, so no temporary or backup file was left.
  EXPECT_EQ(QDir(rig.dataDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace zemra
