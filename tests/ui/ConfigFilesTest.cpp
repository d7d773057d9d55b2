// Configuration files in the window: the default configuration at start-up, New, Open, Save and
// Save As from their keys, what a save writes and what a load takes, and files that are no
// configuration at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "WindowRig.h"
#include "files/ConfigFile.h"
#include "support/Unprivileged.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"

namespace zemra {
namespace {

// A file as a save while connected to a single-wavelength unit writes it, with fractions in
// every scaled field and the peak picker's lines.
const char kUnitFile[] =
    "[start]\r\n[Configuration information]\r\nLBL KILN 2\r\nIRT 7\r\nIRU 0\r\nEMS 953\r\n"
    "TFN 2\r\nPPM 1\r\nPPT 412\r\nPON 23\r\nPOF 5\r\nPPD 4\r\nA1L 600\r\nA1M 0\r\nA1C 1\r\n"
    "A2L 700\r\nA2M 1\r\nA2C 0\r\nOMX 900\r\nOMN 300\r\nOPT 1\r\nANC 0\r\nUAP 1003\r\n"
    "[end]\r\n\r\n";

// A file saved without a unit: no IRT and no emissivity line; the averager's time.
const char kOfflineFile[] =
    "[start]\r\n[Configuration information]\r\nLBL \r\nIRU 1\r\nTFN 1\r\nAVR 3\r\nA1L 10\r\n"
    "A1M 2\r\nA1C 0\r\nA2L -5\r\nA2M 4\r\nA2C 1\r\nOMX 100\r\nOMN 0\r\nOPT 0\r\nANC 1\r\n"
    "UAP 800\r\n[end]\r\n\r\n";

// A ratio unit's file, saved with it.
const char kRatioFile[] =
    "[start]\r\n[Configuration information]\r\nLBL RATIO\r\nIRT 12\r\nIRU 0\r\nNGR 1001\r\n"
    "TFN 3\r\nA1L 600\r\nA1M 1\r\nA1C 0\r\nA2L 700\r\nA2M 1\r\nA2C 0\r\nOMX 1500\r\nOMN 700\r\n"
    "OPT 0\r\nANC 0\r\nUAP 1000\r\n[end]\r\n\r\n";

class ConfigFiles : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }
  QLineEdit* Edit(int id) { return w().Control<QLineEdit>(id); }

  // The keys as a user presses them, with the window active, so the menu's shortcuts apply.
  void Press(const QKeySequence& keys) {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keySequence(&w(), keys);
    ASSERT_TRUE(rig.Settle());
  }
  void TypeLabel(const QString& text) {
    QLineEdit* edit = Edit(ctl::kLabelEdit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  QString Title(const QString& fileName) { return w().ModuleString(1) + " - " + fileName; }
  void WriteFile(const QString& name, const QByteArray& bytes) {
    WriteAll(rig.DataPath(name), bytes);
  }

  WindowRig rig;
};

TEST_F(ConfigFiles, aStartWithoutTheDefaultFileSaysSoOnceBeforeTheWindowShowsAndSavesToConfigFile) {
  rig.keepStartupPrompts = true;
  bool windowShownMeanwhile = true;
  rig.prompts.WhileShowing([&](const ScriptedPrompts::Shown&) {
    windowShownMeanwhile = rig.window && rig.window->isVisible();
  });
  rig.Build();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text, rig.DataPath("default.zcf") + " was not found.");
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(50));
  EXPECT_EQ(rig.prompts.shown()[0].icon, PromptIcon::kExclamation);
  EXPECT_FALSE(windowShownMeanwhile);
  const QString templateCaption = w().windowTitle();
  EXPECT_FALSE(templateCaption.contains(" - "));
  EXPECT_TRUE(w().IsConfigSaved());

  rig.prompts.Clear();
  Press(QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_TRUE(QFile::exists(rig.DataPath("ConfigFile.zcf")));
  EXPECT_EQ(w().windowTitle(), Title("ConfigFile.zcf"));
}

TEST_F(ConfigFiles, newOverUnsavedEditsAsksAndNoChangesNothing) {
  WriteFile("default.zcf", kUnitFile);
  rig.Build();
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(w().windowTitle(), Title("default.zcf"));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "KILN 2");
  TypeLabel("EDITED");
  EXPECT_FALSE(w().IsConfigSaved());

  rig.prompts.AnswerNo();
  Press(QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kQuestion);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(51));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "EDITED");
  EXPECT_FALSE(w().IsConfigSaved());

  // Yes gives the edits up for the default configuration.
  rig.prompts.AnswerYes();
  Press(QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "KILN 2");
  EXPECT_TRUE(w().IsConfigSaved());
}

TEST_F(ConfigFiles, newWithoutTheDefaultFileMakesConfigZcfCurrentAndKeepsThePanel) {
  rig.Build();
  TypeLabel("KEPT");
  rig.prompts.AnswerYes();
  Press(QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_EQ(rig.prompts.shown()[1].text, rig.DataPath("default.zcf") + " was not found.");
  EXPECT_EQ(w().windowTitle(), Title("Config.zcf"));
  EXPECT_EQ(w().ConfigFilePath(), rig.DataPath("Config.zcf").toStdString());
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "KEPT");
}

// Without a unit, a file that was saved with one keeps its type number and emissivity line, and
// fractions survive because the fields' formats are set before any unit is read.
TEST_F(ConfigFiles, aFileLoadedWithoutAUnitIsSavedBackByteForByte) {
  for (const char* text : {kUnitFile, kOfflineFile, kRatioFile}) {
    WindowRig rig;
    WriteAll(rig.DataPath("default.zcf"), text);
    rig.Build();
    ASSERT_TRUE(rig.prompts.shown().empty()) << text;
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    QTest::keySequence(rig.window.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_TRUE(rig.Settle());
    EXPECT_TRUE(rig.prompts.shown().empty()) << text;
    EXPECT_EQ(ReadAll(rig.DataPath("default.zcf")).toStdString(), std::string(text));
  }
}

TEST_F(ConfigFiles, openThenSaveOverwritesTheOpenedFileWithThePanelsValues) {
  rig.Build();
  QDir(rig.dataDir.path()).mkdir("elsewhere");
  const QString path = rig.DataPath("elsewhere/line 4.zcf");
  WriteAll(path, kUnitFile);
  rig.prompts.AnswerPath(path);
  Press(QKeySequence(Qt::CTRL | Qt::Key_O));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kOpenFile);
  EXPECT_EQ(rig.prompts.shown()[0].filter, "Configuration files (*.zcf)");
  EXPECT_EQ(w().windowTitle(), Title("line 4.zcf"));
  // What the panel shows of it.
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "0.953");
  EXPECT_EQ(Edit(ctl::kDelayOnEdit)->text(), "2.3");
  EXPECT_EQ(Edit(ctl::kDelayOffEdit)->text(), "0.5");
  EXPECT_EQ(Edit(ctl::kOutputMaximumEdit)->text(), "900");
  EXPECT_EQ(w().Control<CListSpinCtrl>(ctl::kDecaySpin)->GetIndex(), 4);
  EXPECT_TRUE(w().Control(ctl::kThresholdSpin)->isVisible()) << "the peak picker's controls";

  TypeLabel("LINE 4");
  rig.prompts.Clear();
  Press(QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_TRUE(rig.prompts.shown().empty());
  std::string expected = kUnitFile;
  expected.replace(expected.find("KILN 2"), 6, "LINE 4");
  EXPECT_EQ(ReadAll(path).toStdString(), expected);
  EXPECT_TRUE(w().IsConfigSaved());
}

TEST_F(ConfigFiles, saveAsProposesTheCurrentNameAndMakesTheChosenFileCurrent) {
  WriteFile("default.zcf", kOfflineFile);
  rig.Build();
  const QString chosen = rig.DataPath("chosen.zcf");
  rig.prompts.AnswerPath(chosen);
  Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kSaveFile);
  EXPECT_EQ(rig.prompts.shown()[0].text, "default.zcf");
  EXPECT_EQ(rig.prompts.shown()[0].filter, "Configuration files (*.zcf)");
  EXPECT_EQ(ReadAll(chosen).toStdString(), std::string(kOfflineFile));
  EXPECT_EQ(w().windowTitle(), Title("chosen.zcf"));

  // Cancelled: nothing written, nothing changed.
  rig.prompts.Clear();
  Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  EXPECT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(w().windowTitle(), Title("chosen.zcf"));
}

TEST_F(ConfigFiles, theFileCommandsShowTheirShortcutsInTheMenu) {
  rig.Build();
  std::map<QString, QString> shortcuts;
  for (QAction* action : w().findChildren<QAction*>())
    shortcuts[action->text().remove('&')] = action->shortcut().toString();
  EXPECT_EQ(shortcuts["New"], "Ctrl+N");
  EXPECT_EQ(shortcuts["Open..."], "Ctrl+O");
  EXPECT_EQ(shortcuts["Save"], "Ctrl+S");
  EXPECT_EQ(shortcuts["Save As..."], "Ctrl+Shift+S");
  EXPECT_EQ(shortcuts["Exit"], "Ctrl+Q");
  EXPECT_EQ(shortcuts["Read from Thermometer"], "F5");
  EXPECT_EQ(shortcuts["Write to Thermometer"], "F6");
}

// What Open does with files that are no configuration: the file error or the format error, and
// the panel and the current file as they were.
TEST_F(ConfigFiles, filesThatAreNoConfigurationGetTheirMessageAndChangeNothing) {
  enum Outcome { kFileError, kFormatError, kLoaded };
  struct Case {
    const char* name;
    QByteArray bytes;  // empty name of a folder: see below
    Outcome outcome;
  };
  const QByteArray big(10 * 1024 * 1024, 'A');
  const std::vector<Case> cases = {
      {"missing.zcf", {}, kFileError},
      {"folder.zcf", {}, kFileError},
      {"big.zcf", big, kFormatError},
      {"nul.zcf",
       QByteArray("[start]") + '\0' +
           QByteArray("[Configuration information]\r\nLBL X\r\n[end]\r\n"),
       kFormatError},
      {"noend.zcf", "[Configuration information]\r\nLBL X\r\nIRU 1\r\n", kFormatError},
      {"nolabel.zcf", "[Configuration information]\r\nIRU 1\r\n[end]\r\n", kFormatError},
      {"noheader.zcf", "LBL X\r\nIRU 1\r\n[end]\r\n", kFormatError},
      // Lone CRs end no line, so no key line is read: a file that sets nothing.
      {"cr.zcf", "[Configuration information]\rLBL X\rIRU 1\r[end]\r", kLoaded},
  };
  rig.Build();
  QDir(rig.dataDir.path()).mkdir("folder.zcf");
  for (const Case& c : cases) {
    const QString path = rig.DataPath(c.name);
    if (!c.bytes.isEmpty()) WriteAll(path, c.bytes);
    const QString title = w().windowTitle();
    rig.prompts.Clear();
    rig.prompts.AnswerPath(path);
    Press(QKeySequence(Qt::CTRL | Qt::Key_O));
    const auto& shown = rig.prompts.shown();
    if (c.outcome == kLoaded) {
      EXPECT_EQ(shown.size(), 1u) << c.name;
      EXPECT_EQ(w().windowTitle(), Title(c.name));
      continue;
    }
    ASSERT_EQ(shown.size(), 2u) << c.name;
    EXPECT_EQ(shown[1].caption, w().ModuleString(c.outcome == kFileError ? 50 : 1)) << c.name;
    if (c.outcome == kFormatError) {
      EXPECT_EQ(shown[1].text, w().ModuleString(53)) << c.name;
    }
    EXPECT_EQ(w().windowTitle(), title) << c.name;
    EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "") << c.name;
  }
}

// A value without an integer stops the load: the lines before it are taken (the fields at once,
// the choices into the members), the current file stays.
TEST_F(ConfigFiles, aBadValueKeepsTheLinesBeforeItAndTheCurrentFile) {
  rig.Build();
  const QString path = rig.DataPath("bad.zcf");
  WriteAll(path,
           "[Configuration information]\r\nLBL BAD\r\nOMX 777\r\nTFN x\r\nUAP 900\r\n[end]\r\n");
  const QString title = w().windowTitle();
  rig.prompts.AnswerPath(path);
  Press(QKeySequence(Qt::CTRL | Qt::Key_O));
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_EQ(rig.prompts.shown()[1].text, w().ModuleString(53));
  EXPECT_EQ(w().windowTitle(), title);
  EXPECT_EQ(w().Members().label, "BAD");
  EXPECT_EQ(Edit(ctl::kOutputMaximumEdit)->text(), "777");
  EXPECT_NE(Edit(ctl::kCalibrationEdit)->text(), "900");
  EXPECT_FALSE(w().IsConfigSaved());
}

TEST_F(ConfigFiles, everyFileOfTheFuzzCorpusLoadsOrGetsOneMessage) {
  rig.Build();
  const std::filesystem::path corpus = ZEMRA_SOURCE_DIR "/fuzz/corpus/config_file";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    rig.prompts.Clear();
    rig.prompts.AnswerYes();  // over the edits an earlier file's load made
    rig.prompts.AnswerPath(QString::fromStdString(entry.path().string()));
    Press(QKeySequence(Qt::CTRL | Qt::Key_O));
    std::size_t messages = 0;
    for (const auto& shown : rig.prompts.shown())
      messages += shown.kind == ScriptedPrompts::Kind::kMessage;
    EXPECT_LE(messages, 1u) << entry.path();
  }
  EXPECT_GT(files, 0);
}

// Permissions bind only an unprivileged user, so as root this runs again as one.
TEST_F(ConfigFiles, aSaveThatCannotWriteShowsTheFileErrorAndLeavesTheOldFile) {
  ZEMRA_RUN_THIS_TEST_UNPRIVILEGED();
  WriteFile("default.zcf", kOfflineFile);
  rig.Build();
  const QByteArray folder = QFile::encodeName(rig.dataDir.path());
  const QByteArray file = QFile::encodeName(rig.DataPath("default.zcf"));
  ASSERT_EQ(chmod(file.constData(), 0444), 0);
  ASSERT_EQ(chmod(folder.constData(), 0555), 0);
  TypeLabel("CHANGED");
  Press(QKeySequence(Qt::CTRL | Qt::Key_S));
  chmod(folder.constData(), 0755);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(50));
  EXPECT_EQ(rig.prompts.shown()[0].text,
            "Access to " + rig.DataPath("default.zcf") + " was denied.");
  EXPECT_EQ(ReadAll(rig.DataPath("default.zcf")).toStdString(), std::string(kOfflineFile));
  EXPECT_FALSE(w().IsConfigSaved());
}

}  // namespace
}  // namespace zemra
