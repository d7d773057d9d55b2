// Offscreen pictures of both dialogs as a user sees them, written beside the tests for a person
// to look at: comms-ethernet.png, comms-serial.png, device-static.png, device-dhcp.png.
#include <gtest/gtest.h>

#include <QPixmap>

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

}  // namespace
}  // namespace zemra::test
