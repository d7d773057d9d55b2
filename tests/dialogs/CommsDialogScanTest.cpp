// The serial group's bus scan, driven as a user drives it, against zemrasim's bus on a pty that
// stands for COM1, with real time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "DialogRig.h"
#include "dialogs/BusScanPanel.h"
#include "dialogs/DialogIds.h"

namespace zemra::test {
namespace {

using namespace commsctl;

// Each test first calls Start, which starts the simulated bus on a pty and maps serial port 1 to
// it, and then calls Open. The dialog therefore sees exactly one port, and that port reaches the
// simulated units.
class CommsDialogScan : public testing::Test {
 protected:
  void Start(const std::string& units) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable array
    // rather than a string literal.
    char dir[] = "/tmp/zemra-scan-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    sim::SimulatorOptions options;
    options.ptyLink = dir_ + "/line";
    std::string error;
    // The unit spec is a comma-separated list of address:kind entries with optional key=value
    // settings. For example, "7:single:sn=4711" is a single-wavelength unit at address 7 with
    // serial number 4711.
    options.busUnits = *sim::ParseBusUnits(units, error);
    sim_ = std::make_unique<sim::Simulator>(options);
    ASSERT_TRUE(sim_->Start(&error)) << error;
    rig_.serialPorts =
        std::make_shared<FixedPorts>(std::map<unsigned, std::string>{{1, sim_->PtyPath()}});
  }
  // The dialog goes first, while the simulator it may still be talking to is alive. The simulator
  // goes next, and then the directory that holds the pty link.
  void TearDown() override {
    rig_.dialog.reset();
    sim_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Mode 0 is serial mode. baudIndex indexes the speed list 9600…115200, so 0 is 9600 and 3 is
  // 57600.
  void Open(int baudIndex) {
    CommsDialogInput input = DefaultInput();
    input.mode = 0;
    input.baudIndex = baudIndex;
    rig_.Open(input);
  }
  BusScanPanel& Scan() { return *rig_.dialog->BusScan(); }
  // The click lands at the centre of the row's rectangle in viewport coordinates, so the list
  // reacts as it would to a real user's click.
  void ClickScanRow(int row) {
    QTreeWidget* list = Scan().List();
    const QRect cell = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
  void Save(const char* name) {
    // adjustSize and processEvents let the layout settle before the grab. The check keeps the
    // window at most 900 pixels tall.
    rig_.dialog->adjustSize();
    QCoreApplication::processEvents();
    const QPixmap picture = rig_.dialog->grab();
    EXPECT_LE(picture.height(), 900) << name;
    EXPECT_TRUE(
        picture.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/%1").arg(QString::fromLatin1(name))));
  }

  std::string dir_;
  std::unique_ptr<sim::Simulator> sim_;
  CommsRig rig_;
};

// At one speed a scan tries addresses 1 to 254, which is why the progress maximum is 254. Open(3)
// selects 57600, and the address-7 unit reports that speed in column 1.
TEST_F(CommsDialogScan, findsTheUnitsOfTheChosenPortAndAUnitChosenSetsTheAddress) {
  Start("3:ratio,7:single:sn=4711");
  Open(3);
  ASSERT_EQ(Scan().ScanButton()->text(), QStringLiteral("Sca&n\u2026"));
  QTest::mouseClick(Scan().ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(Scan().Busy());
  // The dialog stays live: the progress moves while the window's thread runs its events.
  ASSERT_TRUE(SpinUntil([&] { return Scan().Progress()->value() >= 20; }, 10000));
  EXPECT_EQ(Scan().Progress()->maximum(), 254);
  EXPECT_EQ(Scan().ScanButton()->text(), QStringLiteral("Stop sca&n"));
  Save("comms-scan-running.png");
  ASSERT_TRUE(SpinUntil([&] { return !Scan().Busy(); }, 60000));
  // Rows come in address order, so address 3 is row 0 and address 7 is row 1.
  ASSERT_EQ(Scan().List()->topLevelItemCount(), 2);
  QTreeWidgetItem* seven = Scan().List()->topLevelItem(1);
  EXPECT_EQ(seven->text(0), "7");
  EXPECT_EQ(seven->text(1), "57600");
  EXPECT_EQ(seven->text(2), "4: ZEM2A single-wavelength pyrometer");
  EXPECT_EQ(seven->text(3), "4711");
  EXPECT_EQ(Scan().Status()->text(), "2 units found.");

  // Choosing the found row puts its address into the line-address list. OK then gives back address
  // 7 with the speed and mode left as they were opened.
  ClickScanRow(1);
  EXPECT_EQ(rig_.Ctl<QComboBox>(kLineAddressCombo)->currentText(), "7");
  Save("comms-scan-found.png");
  rig_.Click(kOkButton);
  EXPECT_EQ(rig_.dialog->Result().lineAddress, 7);
  EXPECT_EQ(rig_.dialog->Result().baudIndex, 3);
  EXPECT_EQ(rig_.dialog->Result().mode, 0);
}

// The only unit answers only at 19200. The scan starts from 9600 with one-to-one on, and choosing
// the found row has to undo both.
TEST_F(CommsDialogScan, anAllSpeedsScanFindsTheSpeedAndStopStopsIt) {
  Start("1:single:baud=19200");
  Open(0);
  rig_.Ctl<QCheckBox>(kOneToOneCheck)->setChecked(true);
  // setChecked does not emit clicked, so the dialog's one-to-one handler is called by hand to
  // mirror the user's click.
  rig_.dialog->OnOneToOne();
  QTest::mouseClick(Scan().AllSpeedsCheck(), Qt::LeftButton);
  QTest::mouseClick(Scan().ScanButton(), Qt::LeftButton);
  // All speeds means five passes of 254 addresses each, giving 1270 steps.
  EXPECT_EQ(Scan().Progress()->maximum(), 5 * 254);
  // 9600 first, the dialog's speed, then 19200, where the unit answers at once.
  ASSERT_TRUE(SpinUntil([&] { return Scan().List()->topLevelItemCount() == 1; }, 60000));
  // While the scan runs, the same button reads "Stop scan", so this second click stops it.
  QTest::mouseClick(Scan().ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(SpinUntil([&] { return !Scan().Busy(); }, 5000));
  // A value under 508 shows that the scan stopped inside the second pass and did not go on to the
  // remaining speeds.
  EXPECT_LT(Scan().Progress()->value(), 2 * 254);
  EXPECT_NE(Scan().Status()->text().indexOf("stopped"), -1)
      << Scan().Status()->text().toStdString();
  ClickScanRow(0);
  EXPECT_EQ(rig_.Ctl<QComboBox>(kBaudRateCombo)->currentText(), "19200");
  EXPECT_EQ(rig_.Ctl<QComboBox>(kLineAddressCombo)->currentText(), "1");
  EXPECT_FALSE(rig_.Ctl<QCheckBox>(kOneToOneCheck)->isChecked());
}

// The unit sits at address 200, far past where Cancel is clicked. Progress staying under 60
// therefore shows the scan stopped early.
TEST_F(CommsDialogScan, cancelStopsARunningScanAndClosesTheDialog) {
  Start("200:single");
  Open(3);
  QTest::mouseClick(Scan().ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(SpinUntil([&] { return Scan().Progress()->value() >= 5; }, 10000));
  rig_.Click(kCancelButton);
  ASSERT_TRUE(SpinUntil([&] { return !rig_.dialog->isVisible(); }, 2000));
  EXPECT_EQ(rig_.dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(Scan().Busy());
  EXPECT_LT(Scan().Progress()->value(), 60);
}

TEST_F(CommsDialogScan, theScanBelongsToTheSerialMode) {
  Start("3:single");
  Open(3);
  Save("comms-scan-idle.png");
  // In Ethernet mode the scan button is disabled, and switching back to serial mode enables it
  // again.
  rig_.Click(kEthernetModeButton);
  EXPECT_FALSE(Scan().ScanButton()->isEnabled());
  rig_.Click(kSerialModeButton);
  EXPECT_TRUE(Scan().ScanButton()->isEnabled());
}

}  // namespace
}  // namespace zemra::test
