/*
 * Starts the application object as the program does, with scripted prompts and a temporary data
 * folder, and checks what startup shows when the language module is missing, damaged or found.
 * AppRun replaces the window's modal run with a hook that records whether a form template was
 * loaded, then queues a zero-delay timer that, once DoModal's loop runs, records visibility and
 * title and calls OnExit so the loop returns. The remaining tests cover module file names, folder
 * search order, falling back to the 0x0800 module with a warning, the module's contents and
 * command-line parsing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "WindowRig.h"
#include "app/CQorvelControllerApp.h"
#include "app/CommandLine.h"
#include "lang/StringTable.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/ModuleLoading.h"
#include "widgets/ScriptedPrompts.h"

namespace zemra {
namespace {

const QString kNoModule =
    QStringLiteral("The resource dll ZEMRAnetRes_0800.dll could not be found.");

// Starts the application as the program does, with the window's run observed: whether a window
// was ever shown, and its title.
struct AppRun {
  ScriptedPrompts prompts;
  QTemporaryDir data;
  bool shown = false;
  bool hadTemplate = false;
  QString title;
  int result = 0;

  bool Start(const QStringList& moduleFolders) {
    AppOptions options;
    options.prompts = &prompts;
    options.moduleFolders = moduleFolders;
    // The trailing slash matches the form ParseCommandLine gives the data folder.
    options.dataFolder = data.path().toStdString() + "/";
    options.run = [this](CQorvelControllerDlg& window) {
      hadTemplate = window.HasTemplate();
      // The timer fires only inside DoModal's event loop, so visibility is read while the window
      // is up; without OnExit the loop would never return and the test would hang.
      QTimer::singleShot(0, &window, [this, &window] {
        shown = window.isVisible();
        title = window.windowTitle();
        window.OnExit();
      });
      result = window.DoModal();
      return result;
    };
    CQorvelControllerApp app(std::move(options));
    return app.InitInstance();
  }
};

TEST(Startup, withoutTheModuleOneMessageAndNoWindow) {
  QTemporaryDir empty;
  AppRun run;
  EXPECT_FALSE(run.Start({empty.path()}));
  ASSERT_EQ(run.prompts.shown().size(), 1u);
  const auto& message = run.prompts.shown()[0];
  EXPECT_EQ(message.kind, ScriptedPrompts::Kind::kMessage);
  EXPECT_EQ(message.text, kNoModule);
  EXPECT_EQ(message.caption, "File not Found");
  EXPECT_EQ(message.icon, PromptIcon::kExclamation);
  EXPECT_FALSE(message.hadOwner);
  EXPECT_FALSE(run.hadTemplate);
  EXPECT_FALSE(run.shown);
  EXPECT_EQ(run.result, -1);
  // Nothing is read or written without a window.
  EXPECT_TRUE(QDir(run.data.path()).isEmpty());
}

// The first folder does not exist, so the module must come from the second: the search goes on
// past a missing folder.
TEST(Startup, withTheModuleTheWindowComesUpFromItsFormAndSaysOnlyThatNoDefaultConfigurationIsThere) {
  AppRun run;
  EXPECT_FALSE(run.Start({QStringLiteral("/nonexistent-folder"), ModuleDir()}));
  ASSERT_EQ(run.prompts.shown().size(), 1u);
  EXPECT_TRUE(run.prompts.shown()[0].text.endsWith("/default.zcf was not found."));
  EXPECT_TRUE(run.hadTemplate);
  EXPECT_TRUE(run.shown);
  EXPECT_EQ(run.title, "ZEMRAnet");
  // First start in an existing data folder: the settings file is made with the defaults.
  EXPECT_TRUE(QFile::exists(QDir(run.data.path()).filePath("CommsSettings.cfg")));
}

TEST(Startup, damagedModulesCountAsMissing) {
  QTemporaryDir garbage;
  // The explicit size keeps the bytes after the embedded NUL, which a plain C-string constructor
  // would cut off.
  WriteAll(QDir(garbage.path()).filePath("ZEMRAnetRes_0800.dll"),
           QByteArray("MZ this is not a resource bundle at all\x00\x01\x02", 43));
  QTemporaryDir empty;
  WriteAll(QDir(empty.path()).filePath("ZEMRAnetRes_0800.dll"), QByteArray());
  const QString bundles = QStringLiteral(ZEMRA_TEST_BUNDLES);
  // A file that is not a bundle, an empty file, a bundle without a form and one with a broken form
  // must all give the same missing-module message and no window.
  for (const QString& folder :
       {garbage.path(), empty.path(), bundles + "/NoForm", bundles + "/BrokenForm"}) {
    AppRun run;
    run.Start({folder});
    ASSERT_EQ(run.prompts.shown().size(), 1u) << folder.toStdString();
    EXPECT_EQ(run.prompts.shown()[0].text, kNoModule);
    EXPECT_FALSE(run.shown) << folder.toStdString();
  }
}

TEST(ModuleLoading, theEnglishModuleStandsInWithAWarning) {
  ScriptedPrompts prompts;
  std::vector<QString> tried;
  // Fails on the first call only, so the requested module is refused and the 0x0800 fallback,
  // tried second, opens.
  ModuleOpener secondTime = [&](const QString& name) {
    tried.push_back(name);
    return tried.size() == 1 ? nullptr : LanguageModule::Open(QDir(ModuleDir()).filePath(name));
  };
  auto module = LoadLanguageModule(0x0800, secondTime, prompts);
  ASSERT_TRUE(module);
  EXPECT_EQ(tried, (std::vector<QString>{"ZEMRAnetRes_0800.dll", "ZEMRAnetRes_0800.dll"}));
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text,
            "The language specific dll ZEMRAnetRes_0800.dll could not be found.\n"
            "The English version will be loaded instead.");
  EXPECT_EQ(prompts.shown()[0].caption, "File not Found");

  ScriptedPrompts other;
  tried.clear();
  // For 0x0409, the requested name comes first, then the 0x0800 fallback, and the warning names
  // the requested file.
  LoadLanguageModule(0x0409, secondTime, other);
  EXPECT_EQ(tried.front(), "ZEMRAnetRes_0409.dll");
  EXPECT_EQ(tried.back(), "ZEMRAnetRes_0800.dll");
  EXPECT_TRUE(other.shown()[0].text.contains("ZEMRAnetRes_0409.dll"));
}

TEST(ModuleLoading, namesAndSearchOrder) {
  // Names carry the language id as four lowercase, zero-padded hex digits.
  EXPECT_EQ(ModuleFileName(0x0800), "ZEMRAnetRes_0800.dll");
  EXPECT_EQ(ModuleFileName(0x9), "ZEMRAnetRes_0009.dll");
  EXPECT_EQ(ModuleFileName(0xABCD), "ZEMRAnetRes_abcd.dll");

  QTemporaryDir first;
  QFile::copy(QDir(ModuleDir()).filePath("ZEMRAnetRes_0800.dll"),
              QDir(first.path()).filePath("ZEMRAnetRes_0800.dll"));
  // Both folders hold the file; the opener returns the copy in the first folder listed.
  auto module = SearchFolders({first.path(), ModuleDir()})("ZEMRAnetRes_0800.dll");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->Path(), QDir(first.path()).filePath("ZEMRAnetRes_0800.dll"));
  EXPECT_FALSE(SearchFolders({first.path()})("ZEMRAnetRes_0409.dll"));
}

TEST(LanguageModule, carriesTheStringTableAndTheResources) {
  auto module = LanguageModule::Open(QDir(ModuleDir()).filePath("ZEMRAnetRes_0800.dll"));
  ASSERT_TRUE(module);
  for (const StringEntry& entry : StringTable())
    EXPECT_EQ(module->String(entry.id), QString::fromLatin1(entry.text.data(), entry.text.size()));
  // An id that is not in the table yields an empty string.
  EXPECT_EQ(module->String(3), "");
  EXPECT_TRUE(module->Has("dialog", 1008));
  EXPECT_TRUE(module->Has("menu", 192));
  const QPixmap toolbar = module->Bitmap(1020);
  EXPECT_EQ(toolbar.size(), QSize(80, 40));  // two 40 x 40 images
  for (int id : {2033, 2035, 2039, 2045}) EXPECT_FALSE(module->Bitmap(id).isNull()) << id;
}

TEST(CommandLine, optionsAndRefusals) {
  // A data folder given with or without "=" and with or without a trailing slash comes out ending
  // in exactly one slash.
  auto parse = [](std::vector<std::string> args) { return ParseCommandLine(args); };
  EXPECT_EQ(parse({"--data-folder", "/tmp/demo"}).dataFolder, "/tmp/demo/");
  EXPECT_EQ(parse({"--data-folder=/tmp/demo/"}).dataFolder, "/tmp/demo/");
  EXPECT_TRUE(parse({}).error.empty());
  EXPECT_FALSE(parse({}).dataFolder);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--data-folder"}, {"--data-folder="}, {"--colour"}, {"file.zcf"}, {"-x"}}) {
    EXPECT_FALSE(parse(bad).error.empty()) << bad[0];
  }
  // --help is found even after other options.
  EXPECT_TRUE(AsksForHelpOrVersion(std::vector<std::string>{"--data-folder", "x", "--help"}));
  EXPECT_FALSE(AsksForHelpOrVersion(std::vector<std::string>{"--data-folder", "x"}));
  EXPECT_NE(HelpText("zemranet").find("--data-folder DIR"), std::string::npos);
}

}  // namespace
}  // namespace zemra
