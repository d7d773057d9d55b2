// The Device Settings dialog on its own: what it shows of a unit and what OK gives back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "DialogRig.h"
#include "dialogs/DialogIds.h"

namespace zemra::test {
namespace {

using namespace devicectl;

struct DeviceRig {
  explicit DeviceRig(UnitInfo unit) : dialog(std::move(unit), prompts, QStringLiteral("ZEMRAnet")) {
    dialog.show();
  }
  CIpAddressCtrl* Field(int id) { return dialog.Control<CIpAddressCtrl>(id); }
  void Click(int id) { QTest::mouseClick(dialog.Control<QAbstractButton>(id), Qt::LeftButton); }

  ScriptedPrompts prompts;
  CDeviceCommsDlg dialog;
};

const UnitInfo kStaticUnit{"10.1.10.200", "255.0.0.0", "00:0A:B0:01:02:03", "10.0.0.1", true};
const UnitInfo kDhcpUnit{"192.168.0.77", "255.255.255.0", "00:0A:B0:01:02:04", "192.168.0.1",
                         false};

TEST(DeviceDialog, aStaticUnitShowsItsAddressesForEditing) {
  DeviceRig rig(kStaticUnit);
  EXPECT_EQ(rig.dialog.Control<QLineEdit>(kMacAddressEdit)->text(),
            QStringLiteral("00:0A:B0:01:02:03"));
  EXPECT_TRUE(rig.dialog.Control<QLineEdit>(kMacAddressEdit)->isReadOnly());
  EXPECT_TRUE(rig.dialog.Control<QRadioButton>(kStaticButton)->isChecked());
  EXPECT_EQ(rig.Field(kIpAddressField)->Address(), "10.1.10.200");
  EXPECT_EQ(rig.Field(kSubnetMaskField)->Address(), "255.0.0.0");
  EXPECT_EQ(rig.Field(kGatewayField)->Address(), "10.0.0.1");
  for (int id : {kIpAddressField, kSubnetMaskField, kGatewayField}) {
    EXPECT_TRUE(rig.dialog.Control(id)->isEnabled()) << id;
  }
  // The note says what the mode buttons are for.
  EXPECT_TRUE(rig.dialog.Control<QLabel>(kAddressModeNote)
                  ->text()
                  .contains(QStringLiteral("cannot be changed from here")));
}

TEST(DeviceDialog, aDhcpUnitShowsItsAddressesAndOkGivesThemBackUnchanged) {
  DeviceRig rig(kDhcpUnit);
  EXPECT_TRUE(rig.dialog.Control<QRadioButton>(kDhcpButton)->isChecked());
  for (int id : {kIpAddressField, kSubnetMaskField, kGatewayField}) {
    EXPECT_FALSE(rig.dialog.Control(id)->isEnabled()) << id;
  }
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog.Unit(), kDhcpUnit);
  EXPECT_EQ(rig.dialog.Mode(), 1);
}

TEST(DeviceDialog, theOtherModeButtonChangesNeitherTheFieldsNorTheRecord) {
  DeviceRig rig(kStaticUnit);
  rig.Click(kDhcpButton);
  EXPECT_TRUE(rig.dialog.Control<QRadioButton>(kStaticButton)->isChecked());
  EXPECT_TRUE(rig.dialog.Control(kIpAddressField)->isEnabled());
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(rig.dialog.Unit().isStatic);
  EXPECT_EQ(rig.dialog.Mode(), 0);
}

TEST(DeviceDialog, okGivesBackTheEditedAddressesWithAnEmptyFieldAsZero) {
  DeviceRig rig(kStaticUnit);
  TypeAddress(rig.Field(kGatewayField), QStringLiteral("10.0.0.254"));
  // The address's third part emptied by hand.
  QLineEdit* part = rig.Field(kIpAddressField)->Field(2);
  part->setFocus();
  part->selectAll();
  QTest::keyClick(part, Qt::Key_Delete);
  ASSERT_TRUE(part->text().isEmpty());
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(rig.dialog.Unit(),
            (UnitInfo{"10.1.0.200", "255.0.0.0", "00:0A:B0:01:02:03", "10.0.0.254", true}));
}

TEST(DeviceDialog, cancelLeavesTheRecordAsGiven) {
  DeviceRig rig(kStaticUnit);
  TypeAddress(rig.Field(kIpAddressField), QStringLiteral("10.9.9.9"));
  rig.Click(kCancelButton);
  EXPECT_EQ(rig.dialog.result(), QDialog::Rejected);
  EXPECT_EQ(rig.dialog.Unit(), kStaticUnit);
}

TEST(DeviceDialog, aRefusedChangeKeepsTheDialogOpenAndTheRecordAsGiven) {
  DeviceRig rig(kStaticUnit);
  TypeAddress(rig.Field(kSubnetMaskField), QStringLiteral("255.0.255.0"));
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text,
            QStringLiteral("The subnet mask 255.0.255.0 is not a mask: its ones must come first, "
                           "without gaps (for example 255.255.255.0).\n\nNothing was sent to the "
                           "unit."));
  EXPECT_TRUE(rig.dialog.isVisible());
  EXPECT_EQ(rig.dialog.Unit(), kStaticUnit);
  // Put right, it goes through.
  TypeAddress(rig.Field(kSubnetMaskField), QStringLiteral("255.240.0.0"));
  rig.Click(kOkButton);
  EXPECT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog.Unit().subnetMask, "255.240.0.0");
}

TEST(DeviceDialog, aRecordWithoutMacTextLeavesTheMacFieldEmpty) {
  UnitInfo unit = kStaticUnit;
  unit.macAddress.clear();
  DeviceRig rig(unit);
  EXPECT_TRUE(rig.dialog.Control<QLineEdit>(kMacAddressEdit)->text().isEmpty());
}

}  // namespace
}  // namespace zemra::test
