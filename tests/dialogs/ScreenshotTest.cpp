// Offscreen pictures of both dialogs as a user sees them, written beside the tests for a person
// to look at: comms-ethernet.png, comms-serial.png, comms-changed.png, device-static.png,
// device-dhcp.png, device-question.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "widgets/QtPrompts.h"

#include <QPushButton>
#include "DialogRig.h"
#include "dialogs/DialogIds.h"

namespace zemra::test {
namespace {

void Save(QWidget& widget, const char* name) {
  widget.adjustSize();
  QCoreApplication::processEvents();
  const QPixmap picture = widget.grab();
  ASSERT_FALSE(picture.isNull());
  // Nothing of the form is squeezed below the size its layout asks for.
  EXPECT_GE(widget.width(), widget.minimumSizeHint().width()) << name;
  EXPECT_LE(picture.width(), 900) << name;
  EXPECT_LE(picture.height(), 800) << name;
  EXPECT_TRUE(picture.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/%1").arg(QString::fromLatin1(name))));
}

TEST(Screenshot, theCommunicationSettingsDialogInBothModesWithUnitsListed) {
  SimUnits units(4);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.serialPorts = std::make_shared<FixedPorts>(
      std::map<unsigned, std::string>{{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}});
  rig.Open();
  ASSERT_EQ(rig.Rows(), 4);
  rig.ClickRow(1);
  Save(*rig.dialog, "comms-ethernet.png");
  rig.Click(commsctl::kSerialModeButton);
  Save(*rig.dialog, "comms-serial.png");
}

TEST(Screenshot, theDeviceSettingsDialogForAStaticAndADhcpUnit) {
  ScriptedPrompts prompts;
  CDeviceCommsDlg staticUnit(
      UnitInfo{"127.0.1.1", "255.0.0.0", "02:5A:4D:00:00:01", "127.0.0.254", true}, prompts,
      QStringLiteral("ZEMRAnet"));
  staticUnit.show();
  Save(staticUnit, "device-static.png");
  CDeviceCommsDlg dhcpUnit(
      UnitInfo{"192.168.0.77", "255.255.255.0", "00:0A:B0:01:02:04", "192.168.0.1", false}, prompts,
      QStringLiteral("ZEMRAnet"));
  dhcpUnit.show();
  Save(dhcpUnit, "device-dhcp.png");
}

TEST(Screenshot, theCommunicationSettingsDialogAfterAUnitWasChanged) {
  SimUnits units(3);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.1.3")));  // a static unit
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  TypeAddress(device->Control<CIpAddressCtrl>(devicectl::kIpAddressField),
              QStringLiteral("127.0.2.20"));
  rig.prompts.AnswerYes();
  QTest::mouseClick(device->Control<QPushButton>(devicectl::kOkButton), Qt::LeftButton);
  ASSERT_TRUE(rig.WaitIdle(20000));
  rig.ClickRow(rig.RowOf(QStringLiteral("127.0.2.20")));
  Save(*rig.dialog, "comms-changed.png");
}

// The real message box: Enter, with the focus where the box puts it, answers No.
TEST(Screenshot, theQuestionBeforeAUnitIsChangedAndEnterDeclinesIt) {
  QtPrompts prompts;
  CDeviceCommsDlg device(
      UnitInfo{"192.168.0.77", "255.255.255.0", "00:0A:B0:01:02:04", "192.168.0.1", false}, prompts,
      QStringLiteral("ZEMRAnet"));
  device.show();
  bool asked = false;
  QTimer::singleShot(0, &device, [&asked] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    asked = true;
    Save(*box, "device-question.png");
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::mouseClick(device.Control<QPushButton>(devicectl::kOkButton), Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(device.isVisible());  // declined: the dialog stays, nothing for the caller
  EXPECT_NE(device.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace zemra::test
