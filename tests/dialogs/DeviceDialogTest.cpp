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

// This computer as the tests see it: one adapter on 10.0.0.0/8.
const std::vector<Adapter> kTenNet = {{"eth0", 0x0A000001, 0xFF000000}};

// Builds one Device Settings dialog for the given unit, with this computer shown as kTenNet, and
// shows it. The prompts member is declared before the dialog so that it already exists when the
// dialog is given a reference to it.
struct DeviceRig {
  explicit DeviceRig(UnitInfo unit) : dialog(std::move(unit), prompts, QStringLiteral("ZEMRAnet")) {
    dialog.SetLocalAdapters(kTenNet);
    dialog.show();
  }
  // The questions and messages shown, as texts.
  QStringList Shown() const {
    QStringList texts;
    for (const ScriptedPrompts::Shown& shown : prompts.shown()) texts << shown.text;
    return texts;
  }
  CIpAddressCtrl* Field(int id) { return dialog.Control<CIpAddressCtrl>(id); }
  void Click(int id) { QTest::mouseClick(dialog.Control<QAbstractButton>(id), Qt::LeftButton); }

  ScriptedPrompts prompts;
  CDeviceCommsDlg dialog;
};

// The fields run address, mask, MAC text, gateway, then whether the unit is static, in the order
// PrintTo prints them.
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

TEST(DeviceDialog, aDhcpUnitIsToldItKeepsTheAddressesShownAsStaticOnes) {
  DeviceRig rig(kDhcpUnit);
  EXPECT_TRUE(rig.dialog.Control<QRadioButton>(kDhcpButton)->isChecked());
  for (int id : {kIpAddressField, kSubnetMaskField, kGatewayField}) {
    EXPECT_FALSE(rig.dialog.Control(id)->isEnabled()) << id;
  }
  // Declined: nothing to send, the dialog stays.
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_TRUE(rig.Shown()[0].contains(QStringLiteral(
      "The unit takes its address by DHCP now; it will keep the static addresses shown.")));
  EXPECT_TRUE(rig.dialog.isVisible());
  rig.prompts.AnswerYes();
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog.Unit(), kDhcpUnit);
  EXPECT_EQ(rig.dialog.Mode(), 1);
}

TEST(DeviceDialog, okWithNothingChangedSendsNothingAndSaysSo) {
  DeviceRig rig(kStaticUnit);
  // The mode buttons only show the unit's mode, so clicking DHCP leaves Static checked and the
  // fields enabled.
  rig.Click(kDhcpButton);  // the mode is shown, not chosen
  EXPECT_TRUE(rig.dialog.Control<QRadioButton>(kStaticButton)->isChecked());
  EXPECT_TRUE(rig.dialog.Control(kIpAddressField)->isEnabled());
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kMessage);
  EXPECT_EQ(rig.Shown()[0],
            QStringLiteral("The unit's IP settings are unchanged: nothing was sent to the unit."));
  EXPECT_FALSE(rig.dialog.isVisible());
  // Rejected is what tells the caller that there is nothing to send.
  EXPECT_EQ(rig.dialog.result(), QDialog::Rejected);  // the caller sends nothing
  EXPECT_TRUE(rig.dialog.Unit().isStatic);
}

TEST(DeviceDialog, okAsksFirstWithNoAsTheAnswerEnterGives) {
  DeviceRig rig(kStaticUnit);
  TypeAddress(rig.Field(kIpAddressField), QStringLiteral("10.1.10.201"));
  // The first OK has no answer scripted, so it stops at the question, as a press of Enter would.
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  const ScriptedPrompts::Shown& question = rig.prompts.shown()[0];
  EXPECT_EQ(question.kind, ScriptedPrompts::Kind::kQuestion);
  EXPECT_EQ(question.defaultButton, PromptDefault::kNo);
  EXPECT_EQ(question.caption, QStringLiteral("ZEMRAnet"));
  EXPECT_EQ(question.text,
            QStringLiteral("Change the IP settings of the unit 00:0A:B0:01:02:03?\n\n"
                           "IP address: 10.1.10.200 \u2192 10.1.10.201\n"
                           "Subnet mask: 255.0.0.0 \u2192 255.0.0.0\n"
                           "Gateway: 10.0.0.1 \u2192 10.0.0.1\n"
                           "\nThe unit restarts and is unreachable for a few seconds. Change it?"));
  // No: the dialog stays, the record as given.
  EXPECT_TRUE(rig.dialog.isVisible());
  EXPECT_EQ(rig.dialog.Unit(), kStaticUnit);
  // Off this computer's networks: the question warns, and Yes still goes on.
  TypeAddress(rig.Field(kIpAddressField), QStringLiteral("192.168.7.9"));
  TypeAddress(rig.Field(kGatewayField), QStringLiteral("0.0.0.0"));
  TypeAddress(rig.Field(kSubnetMaskField), QStringLiteral("255.255.255.0"));
  rig.prompts.AnswerYes();
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_TRUE(rig.Shown()[1].contains(
      QStringLiteral("\nThis computer has no address on that network; you will not reach the "
                     "unit until it has one.\n")));
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog.Unit().ipAddress, "192.168.7.9");
}

TEST(DeviceDialog, thePasswordIsTheUnitsDefaultHiddenAsTyped) {
  DeviceRig rig(kStaticUnit);
  auto* password = rig.dialog.Control<QLineEdit>(kPasswordEdit);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text(), QStringLiteral("dbps"));
  EXPECT_EQ(rig.dialog.Password(), "dbps");
  password->selectAll();
  QTest::keyClicks(password, QStringLiteral("s3cret"));
  EXPECT_EQ(rig.dialog.Password(), "s3cret");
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
  rig.prompts.AnswerYes();
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog.result(), QDialog::Accepted);
  // The emptied part passes the checks, so no refusal appears before the question.
  ASSERT_EQ(rig.prompts.shown().size(), 1u);  // the question alone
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
  rig.prompts.AnswerYes();
  rig.Click(kOkButton);
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_EQ(rig.prompts.shown()[1].kind, ScriptedPrompts::Kind::kQuestion);
  EXPECT_EQ(rig.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog.Unit().subnetMask, "255.240.0.0");
}

TEST(DeviceDialog, aRecordWithoutMacTextLeavesTheMacFieldEmpty) {
  UnitInfo unit = kStaticUnit;
  // Only the MAC text is cleared; the other fields stay as in kStaticUnit.
  unit.macAddress.clear();
  DeviceRig rig(unit);
  EXPECT_TRUE(rig.dialog.Control<QLineEdit>(kMacAddressEdit)->text().isEmpty());
}

}  // namespace
}  // namespace zemra::test
