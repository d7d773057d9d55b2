#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ManualTimers.h"
#include "net/UnitDiscovery.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/ModuleLoading.h"
#include "widgets/ScriptedPrompts.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zemra {

inline QString ModuleDir() {
  return QStringLiteral(ZEMRA_MODULE_DIR);
}

// Runs the event loop until `done` or `timeoutMs` has passed; true when done.
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A main window built from the real language module, with scripted prompts, timers fired by
// hand and a data folder of its own.
struct WindowRig {
  ScriptedPrompts prompts;
  QTemporaryDir dataDir;
  ManualTimers* timers = nullptr;  // owned by the window
  bool keepStartupPrompts = false;
  std::unique_ptr<CQorvelControllerDlg> window;
  // How the window runs Communication Settings: a script when set, else the real dialog, whose
  // searches see the loopback adapter alone, on ports of the window tests' own.
  std::function<std::optional<CommsDialogResult>(QWidget*, const CommsDialogInput&)>
      runCommsSettings;
  AddpPorts addpPorts = {2472, 64939};
  // Where the window keeps its layout; none unless a test looks at it.
  std::string windowStatePath;

  // Fires a running timer, then lets the window's link work run until the worker is idle and no
  // window task waits for it: what the expiry started has been applied. False when the timer
  // was not running or the work did not settle.
  bool Fire(int id, int timeoutMs = 15000) {
    if (!timers->Fire(id)) return false;
    return Settle(timeoutMs);
  }
  bool Settle(int timeoutMs = 15000) {
    return SpinUntil([&] { return window->IsLinkIdle(); }, timeoutMs);
  }

  QString DataPath(const QString& name) const { return QDir(dataDir.path()).filePath(name); }
  QString SettingsPath() const { return DataPath(QStringLiteral("CommsSettings.cfg")); }

  // Builds and initialises the window; `folder` replaces the data folder when given.
  // With `realTimers` the window's own QTimers run instead, and `timers` stays null.
  void Build(std::function<std::unique_ptr<CQRVSerialPort>(EventPoster)> makeLink = {},
             std::optional<std::string> folder = std::nullopt, bool realTimers = false) {
    WindowSetup setup;
    setup.prompts = &prompts;
    setup.openModule = SearchFolders({ModuleDir()});
    const std::string data = folder ? *folder : dataDir.path().toStdString() + "/";
    setup.resolveDataFolder = [data] { return data; };
    setup.makeLink = std::move(makeLink);
    setup.runCommsSettings = runCommsSettings;
    setup.windowStatePath = windowStatePath;
    setup.commsDialog.makeDiscovery = [ports = addpPorts] {
      const auto loopback = [] { return std::vector<Adapter>{{"lo", 0x7F000001, 0xFF000000}}; };
      return std::make_unique<CUnitDiscovery>(loopback, SystemUdp(), SystemClock(), ports);
    };
    if (!realTimers) {
      auto manual = std::make_unique<ManualTimers>();
      timers = manual.get();
      setup.timers = std::move(manual);
    }
    window = std::make_unique<CQorvelControllerDlg>(std::move(setup));
    ASSERT_TRUE(window->Create());
    // Most rigs start without a default configuration; the message that says so at every such
    // start is taken off the record unless the test looks at the start itself.
    if (!keepStartupPrompts) {
      const QString missing = DataPath(QStringLiteral("default.zcf")) + " was not found.";
      prompts.Forget([&](const ScriptedPrompts::Shown& shown) { return shown.text == missing; });
    }
    window->show();
  }
};

}  // namespace zemra
