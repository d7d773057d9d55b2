// zemranet: the window program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CQorvelControllerApp.h"
#include "app/CommandLine.h"
#include "app/ModuleFolders.h"
#include "platform/TerminationSignal.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/QtPrompts.h"

#ifndef ZEMRA_MODULE_INSTALL_DIR
#define ZEMRA_MODULE_INSTALL_DIR ""
#endif
#ifndef ZEMRA_MODULE_RELATIVE_DIR
#define ZEMRA_MODULE_RELATIVE_DIR ""
#endif
#ifndef ZEMRA_DESKTOP_ID
#define ZEMRA_DESKTOP_ID ""
#endif
#ifndef ZEMRA_VERSION
#define ZEMRA_VERSION "0"
#endif

namespace {

// Long enough for a message or dialog closed on termination to have returned to its caller.
constexpr int kCloseAfterOthersMs = 100;
// A close that has not ended the program by then (the link still busy, a question waiting for
// an answer nobody will give) gives way to the plain end the signal asked for.
constexpr int kTerminationGraceMs = 5000;
constexpr int kTerminatedStatus = 128 + 15;  // as SIGTERM's default effect reports it

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A session that ends, or Ctrl+C in a terminal, closes the window as its close box does: the
// communication settings are written and unsaved edits are asked about, rather than lost.
// Whatever is open over the window (a message, a dialog) goes first, as Escape would take it,
// so that the code that opened it has run on before the window is asked to close.
void CloseOnTermination(QApplication& application) {
  const int termination = zemra::TerminationSignalDescriptor();
  if (termination < 0) return;
  auto* notifier = new QSocketNotifier(termination, QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [termination] {
    zemra::DrainTerminationSignals(termination);
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<zemra::CQorvelControllerDlg*>(widget)) {
        window = widget;
      } else if (widget->isVisible()) {
        widget->close();
      }
    }
    if (window) QTimer::singleShot(kCloseAfterOthersMs, window, &QWidget::close);
    QTimer::singleShot(kTerminationGraceMs, [] { std::_Exit(kTerminatedStatus); });
  });
}
}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "zemranet";
  if (const auto early = Arguments(argc, argv); zemra::AsksForHelpOrVersion(early)) {
    const zemra::CommandLine line = zemra::ParseCommandLine(early);
    if (line.help || !line.error.empty()) {
      std::fputs(zemra::HelpText(program).c_str(), stdout);
    } else {
      std::printf("zemranet %s\n", ZEMRA_VERSION);
    }
    return 0;
  }

  QApplication application(argc, argv);  // takes Qt's own options out of argv
  // Lets a Wayland desktop match the window with the installed .desktop file and its icon.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(ZEMRA_DESKTOP_ID));
  const zemra::CommandLine line = zemra::ParseCommandLine(Arguments(argc, argv));
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, line.error.c_str(), program);
    return 64;
  }

  CloseOnTermination(application);
  zemra::QtPrompts prompts;
  zemra::AppOptions options;
  options.prompts = &prompts;
  options.moduleFolders = zemra::ModuleFolders(QCoreApplication::applicationDirPath(),
                                               QString::fromUtf8(ZEMRA_MODULE_RELATIVE_DIR),
                                               QString::fromUtf8(ZEMRA_MODULE_INSTALL_DIR));
  options.dataFolder = line.dataFolder;
  // The default configuration is installed beside the language module.
  for (const QString& folder : options.moduleFolders) {
    options.defaultConfigFolders.push_back(folder.toLocal8Bit().toStdString());
  }
  zemra::CQorvelControllerApp app(std::move(options));
  app.InitInstance();
  return 0;
}
