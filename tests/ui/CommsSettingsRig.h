#pragma once

// What the Communication Settings tests of the window share: stand-in thermometers on loopback,
// the window's menu items, the bar's text, and the real dialog once it is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "WindowRig.h"
#include "dialogs/DialogIds.h"
#include "sim/Simulator.h"
#include "widgets/CTemperatureBar.h"
#include "widgets/TemperatureBarLayout.h"

namespace zemra {

inline QString FieldText(CQorvelControllerDlg& w, int id) {
  if (auto* label = w.Control<QLabel>(id)) return label->text();
  if (auto* edit = w.Control<QLineEdit>(id)) return edit->text();
  return {};
}

inline std::unique_ptr<sim::Simulator> StartSimulator(sim::SimulatorOptions options) {
  auto simulator = std::make_unique<sim::Simulator>(std::move(options));
  std::string error;
  EXPECT_TRUE(simulator->Start(&error)) << error;
  return simulator;
}

inline std::unique_ptr<sim::Simulator> ThermometerAt(const std::string& address) {
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  options.thermometer.serialNumber = 4711;
  return StartSimulator(options);
}

inline void WriteSettings(WindowRig& rig, const std::string& lines) {
  WriteAll(rig.SettingsPath(),
           QByteArray("[Communication Settings]\n") + lines.c_str() + "[end]\n");
}

// Frames the thermometer at `address` received.
inline std::size_t FramesAt(sim::Simulator& simulator, const std::string& address) {
  const std::vector<sim::RecordEntry> entries = simulator.Record().Entries();
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](auto& e) {
    return e.channel.find("tcp " + address + ":") == 0 && e.kind != "datagram";
  }));
}

inline QAction* MenuAction(CQorvelControllerDlg& w, int command) {
  for (QAction* action : w.findChild<QMenuBar*>()->findChildren<QAction*>())
    if (action->data().toInt() == command) return action;
  for (QMenu* menu : w.findChild<QMenuBar*>()->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (action->data().toInt() == command) return action;
  return nullptr;
}

inline QString BarText(CQorvelControllerDlg& w) {
  return BarValueText(w.Control<CTemperatureBar>(ctl::kTemperatureBar)->Inputs());
}

// Runs `act` on the Communication Settings dialog as soon as it is open and modal; a dialog that
// `act` left open is cancelled, so that a failing test ends.
inline void WhenCommsDialogOpens(std::function<void(C485SettingsDlg&)> act, bool& opened) {
  auto* watch = new QTimer;
  watch->setInterval(20);
  QObject::connect(watch, &QTimer::timeout, [watch, act = std::move(act), &opened] {
    auto* dialog = qobject_cast<C485SettingsDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    watch->stop();
    watch->deleteLater();
    opened = true;
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  watch->start();
}

inline void Press(C485SettingsDlg& dialog, int id) {
  QTest::mouseClick(dialog.Control<QPushButton>(id), Qt::LeftButton);
}

}  // namespace zemra
