// zemra_screenshot: starts the window as zemranet does and, once it has connected to a
// thermometer and its first poll has come back, saves a picture of the window and ends. Made
// for the README's picture (scripts/screenshot); it takes the window exactly as a user sees it,
// offscreen or on a display.
//
// Usage: zemra_screenshot DATA_FOLDER/ OUTPUT.png
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/CQorvelControllerApp.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/ScriptedPrompts.h"

namespace {

constexpr int kLookEveryMs = 100;
// After the first poll: the views it fed are painted before the picture is taken.
constexpr int kSettleMs = 500;
constexpr int kGiveUpMs = 30000;

bool ShowsConnected(const zemra::CQorvelControllerDlg& window) {
  return window.IsConnected() && window.IsLinkIdle() && !window.IsBusy();
}

// Waits for the connected window, then saves it and ends the window's run; `saved` tells
// whether the picture was written.
void ShootWhenConnected(zemra::CQorvelControllerDlg& window, const QString& output, bool& saved) {
  auto* look = new QTimer(&window);
  QObject::connect(look, &QTimer::timeout, &window, [&window, &saved, look, output] {
    if (!ShowsConnected(window)) return;
    look->stop();
    QTimer::singleShot(kSettleMs, &window, [&window, &saved, output] {
      if (!ShowsConnected(window)) {
        std::fputs("zemra_screenshot: the window lost the thermometer\n", stderr);
      } else if (!(saved = window.grab().save(output, "PNG"))) {
        std::fprintf(stderr, "zemra_screenshot: cannot write %s\n", qPrintable(output));
      }
      QCoreApplication::exit();
    });
  });
  look->start(kLookEveryMs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zemra_screenshot DATA_FOLDER/ OUTPUT.png\n", stderr);
    return 64;
  }
  const std::string dataFolder = argv[1];
  const QString output = QString::fromLocal8Bit(argv[2]);
  QApplication application(argc, argv);
  // A message would hold a user's window up; here it is recorded and reported instead.
  zemra::ScriptedPrompts prompts;
  zemra::AppOptions options;
  options.prompts = &prompts;
  options.moduleFolders = {QString::fromUtf8(ZEMRA_PROGRAM_DIR)};
  options.dataFolder = dataFolder;
  bool saved = false;
  options.run = [&output, &saved](zemra::CQorvelControllerDlg& window) {
    ShootWhenConnected(window, output, saved);
    QTimer::singleShot(kGiveUpMs, &window, [] {
      std::fputs("zemra_screenshot: the window did not connect\n", stderr);
      QCoreApplication::exit();
    });
    return window.DoModal();
  };
  zemra::CQorvelControllerApp app(std::move(options));
  app.InitInstance();
  // A message shown on the way means the picture is not of an ordinary start.
  for (const auto& shown : prompts.shown()) {
    std::fprintf(stderr, "zemra_screenshot: the window said: %s\n", qPrintable(shown.text));
    saved = false;
  }
  return saved ? 0 : 1;
}
