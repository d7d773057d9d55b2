#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/C485SettingsDlg.h"
#include "dialogs/CDeviceCommsDlg.h"
#include "lang/StringTable.h"
#include "net/UnitDiscovery.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "widgets/CIpAddressCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/ScriptedPrompts.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zemra {
inline void PrintTo(const UnitInfo& unit, std::ostream* out) {
  *out << "{" << unit.ipAddress << ", " << unit.subnetMask << ", " << unit.macAddress << ", "
       << unit.gateway << ", " << (unit.isStatic ? "static" : "DHCP") << "}";
}
inline void PrintTo(const CommsDialogResult& r, std::ostream* out) {
  *out << "{line " << r.lineAddress << ", baud " << r.baudIndex << ", port " << r.port << ", mode "
       << r.mode << ", " << r.ipAddress << "}";
}
}  // namespace zemra

namespace zemra::test {

// Runs the event loop until `done` or `timeoutMs` has passed; true when done.
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// The loopback interface as the only adapter: no search can reach a real network.
inline const Adapter kLoopback = {"lo", 0x7F000001, 0xFF000000};

// Ports of the tests' own for the simulator's units, so that the dialog's searches meet no real
// unit's service even by mistake. The single stand-in responders answer on the protocol's ports.
inline constexpr AddpPorts kSimPorts = {2462, 64929};

// Serial ports as a test names them.
class FixedPorts final : public PortResolver {
 public:
  explicit FixedPorts(std::map<unsigned, std::string> devices) : m_devices(std::move(devices)) {}
  std::string DevicePath(unsigned portNumber) override {
    const auto found = m_devices.find(portNumber);
    return found == m_devices.end() ? std::string() : found->second;
  }

 private:
  std::map<unsigned, std::string> m_devices;
};

// The main window's values as it hands them over, with the language module's texts.
inline CommsDialogInput DefaultInput() {
  CommsDialogInput input;
  input.baudRates = {9600, 19200, 38400, 57600, 115200};
  input.addressLabel = FromLatin1(StringText(34));
  input.baudRateLabel = FromLatin1(StringText(33));
  input.messageCaption = FromLatin1(StringText(1));
  input.lineAddress = 1;
  input.unitAddress = 1;
  input.baudIndex = 3;
  input.port = 1;
  input.mode = 1;
  input.ipAddress = "10.1.10.200";
  input.portText = "2101";
  return input;
}

// The stand-in Ethernet units of the simulator, on loopback, on the tests' own ports.
struct SimUnits {
  explicit SimUnits(int count, const std::string& first = "127.0.1.1", int rebootMs = 300,
                    const std::string& password = "dbps") {
    sim::SimulatorOptions options;
    options.addpPassword = password;
    options.addpUnits = count;
    options.addpFirstAddress = first;
    options.addpPort = kSimPorts.unit;
    options.addpRebootMs = rebootMs;
    options.tcpPort = 0;  // each unit's thermometer on a free port: other tests use 2101
    sim = std::make_unique<sim::Simulator>(options);
  }
  bool Start() {
    std::string error;
    const bool started = sim->Start(&error);
    EXPECT_TRUE(started) << error;
    return started;
  }
  std::unique_ptr<sim::Simulator> sim;
};

// One Communication Settings dialog with scripted prompts, loopback discovery and serial ports
// of the test's choosing.
struct CommsRig {
  ScriptedPrompts prompts;
  std::shared_ptr<FixedPorts> serialPorts =
      std::make_shared<FixedPorts>(std::map<unsigned, std::string>{{1, "/dev/ttyUSB0"}});
  AddpPorts addpPorts = kSimPorts;
  Clock* clock = &SystemClock();
  std::function<std::vector<Adapter>()> adapters = [] { return std::vector<Adapter>{kLoopback}; };
  std::unique_ptr<C485SettingsDlg> dialog;

  // Opens the dialog and, unless told otherwise, waits for the search it starts.
  void Open(CommsDialogInput input = DefaultInput(), bool waitForSearch = true) {
    CommsDialogEnvironment environment;
    environment.prompts = &prompts;
    environment.serialPorts = serialPorts;
    environment.makeDiscovery = [this] {
      return std::make_unique<CUnitDiscovery>(adapters, SystemUdp(), *clock, addpPorts);
    };
    dialog = std::make_unique<C485SettingsDlg>(std::move(input), std::move(environment));
    ASSERT_TRUE(dialog->HasTemplate());
    dialog->show();
    if (waitForSearch) {
      ASSERT_TRUE(WaitIdle());
    }
  }
  bool WaitIdle(int timeoutMs = 15000) {
    return SpinUntil([this] { return !dialog->IsBusy(); }, timeoutMs);
  }

  template <class T = QWidget>
  T* Ctl(int id) const {
    T* control = dialog->Control<T>(id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }
  void Click(int id) { QTest::mouseClick(Ctl<QAbstractButton>(id), Qt::LeftButton); }
  QTreeWidget* List() const;
  int Rows() const { return List()->topLevelItemCount(); }
  QString Cell(int row, int column) const { return List()->topLevelItem(row)->text(column); }
  int RowOf(const QString& ip) const {
    for (int i = 0; i < Rows(); ++i) {
      if (Cell(i, 0) == ip) return i;
    }
    return -1;
  }
  void ClickRow(int row);
  void DoubleClickRow(int row);
  QString Status() const;
  // Waits for the Device Settings dialog that a double-click opens.
  CDeviceCommsDlg* WaitForDeviceDialog() {
    SpinUntil([this] { return dialog->DeviceDialog() != nullptr; }, 2000);
    return dialog->DeviceDialog();
  }
};

// Types `text` into an address field from its first part on, key by key where the keyboard
// focus goes, as a user would.
void TypeAddress(CIpAddressCtrl* field, const QString& text);

}  // namespace zemra::test
