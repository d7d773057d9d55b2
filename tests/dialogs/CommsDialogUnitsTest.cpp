// A found unit's IP settings changed from the Communication Settings dialog: the double-click,
// the Device Settings dialog, and what reaches the stand-in units on loopback.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "DialogRig.h"
#include "dialogs/DialogIds.h"
#include "net/discovery/AddpResponder.h"
#include "support/FakeClock.h"
#include "widgets/CIpAddressCtrl.h"

namespace zemra::test {
namespace {

using namespace commsctl;

std::vector<sim::RecordEntry> Datagrams(sim::Simulator& sim, const std::string& type) {
  std::vector<sim::RecordEntry> found;
  for (sim::RecordEntry& entry : sim.Record().Entries()) {
    if (entry.channel == "addp" && entry.command == type) found.push_back(std::move(entry));
  }
  return found;
}

std::vector<int> Bytes(const std::string& datagram, std::size_t from, std::size_t count) {
  std::vector<int> bytes;
  for (std::size_t i = from; i < from + count && i < datagram.size(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>(datagram[i]));
  }
  return bytes;
}

AddpUnit OddUnit(std::array<std::uint8_t, 4> address, std::array<std::uint8_t, 6> mac) {
  AddpUnit unit;
  unit.mac = mac;
  unit.address = address;
  unit.gateway = {0, 0, 0, 0};
  unit.isStatic = true;
  return unit;
}

void ClickOk(QDialog& dialog) {
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
}

TEST(CommsDialogUnits, aDoubleClickAndOkSendTheNewSettingsWhileBothDialogsStayLive) {
  SimUnits units(3);
  ASSERT_TRUE(units.Start());
  CommsRig rig;  // the real clock: the unit is given its 5 s before it restarts
  rig.Open();
  ASSERT_EQ(rig.Rows(), 3);
  // The double-click opens the Device Settings dialog only after a short wait, so the test takes
  // it from WaitForDeviceDialog and does not read it at once.
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.1.1")));
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Control<QLineEdit>(devicectl::kMacAddressEdit)->text(),
            QStringLiteral("02:5A:4D:00:00:01"));
  EXPECT_TRUE(device->Control<QRadioButton>(devicectl::kStaticButton)->isChecked());
  TypeAddress(device->Control<CIpAddressCtrl>(devicectl::kIpAddressField),
              QStringLiteral("127.0.2.50"));
  // The next question is scripted to be answered Yes, so OK goes on to send the change instead of
  // stopping at the confirmation.
  rig.prompts.AnswerYes();
  ClickOk(*device);

  // The change runs on: the dialog says so, shows the busy cursor and still takes clicks.
  ASSERT_TRUE(rig.dialog->IsBusy());
  EXPECT_TRUE(
      rig.Status().startsWith(QStringLiteral("Sending the new settings to the unit "
                                             "02:5A:4D:00:00:01")));
  EXPECT_EQ(rig.dialog->cursor().shape(), Qt::BusyCursor);
  // While the change runs, the dialog stays responsive: switching to serial mode disables the unit
  // list, and switching back restores Ethernet mode before the double-click below.
  EXPECT_FALSE(rig.Ctl(kSearchButton)->isEnabled());
  rig.Click(kSerialModeButton);
  EXPECT_FALSE(rig.Ctl(kUnitList)->isEnabled());
  rig.Click(kEthernetModeButton);
  // A double-click now waits for the change to be over.
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.1.3")));
  // The second double-click is held back while the dialog is busy, so no second Device Settings
  // dialog opens yet.
  EXPECT_EQ(rig.dialog->DeviceDialog(), nullptr);

  // This uses the longer timeout because the real clock is in use and the unit is given its 5 s
  // before it restarts.
  ASSERT_TRUE(rig.WaitIdle(20000));
  EXPECT_EQ(rig.Status(),
            QStringLiteral("The unit 02:5A:4D:00:00:01 took the new settings and restarts with "
                           "the address 127.0.2.50; it is unreachable for a few seconds."));
  EXPECT_EQ(rig.dialog->cursor().shape(), Qt::ArrowCursor);
  // The row shows where the unit is going.
  EXPECT_EQ(rig.RowOf(QStringLiteral("127.0.1.1")), -1);
  const int moved = rig.RowOf(QStringLiteral("127.0.2.50"));
  ASSERT_GE(moved, 0);
  // Column 1 holds the MAC text and column 4 the mode, so the MAC is how the moved row is tied
  // back to the unit it was.
  EXPECT_EQ(rig.Cell(moved, 1), QStringLiteral("02:5A:4D:00:00:01"));
  EXPECT_EQ(rig.Cell(moved, 4), QStringLiteral("Static (changed, restarting)"));

  // At the unit: one configuration request at its old address, then its restart.
  const auto configured = Datagrams(*units.sim, "configuration");
  ASSERT_EQ(configured.size(), 1u);
  // The twelve bytes from offset 8 are expected to hold the new address, the mask and the gateway,
  // four bytes each; the six bytes from offset 20 should hold the unit's MAC.
  EXPECT_EQ(Bytes(configured[0].bytes, 8, 12),
            (std::vector<int>{127, 0, 2, 50, 255, 0, 0, 0, 127, 0, 0, 254}));
  EXPECT_EQ(Bytes(configured[0].bytes, 20, 6), (std::vector<int>{0x02, 0x5A, 0x4D, 0, 0, 1}));
  EXPECT_EQ(Datagrams(*units.sim, "reboot").size(), 1u);
  // This waits until the simulator's first unit has finished restarting at its new address, within
  // SpinUntil's default 10 s.
  ASSERT_TRUE(SpinUntil([&] {
    const auto unit = units.sim->Unit(0);
    return unit && !unit->rebooting && unit->ip == "127.0.2.50";
  }));

  // The waiting double-click opens its unit now.
  device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Control<QLineEdit>(devicectl::kMacAddressEdit)->text(),
            QStringLiteral("02:5A:4D:00:00:03"));
  // Rejecting closes the dialog without sending anything, so the test leaves nothing running.
  device->reject();
}

TEST(CommsDialogUnits, aDhcpUnitIsSentTheAddressesItShows) {
  SimUnits units(2);
  ASSERT_TRUE(units.Start());
  FakeClock clock;  // only the job thread uses it
  CommsRig rig;
  rig.clock = &clock;
  rig.Open();
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.1.2")));
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  // A DHCP unit opens with its address fields disabled, so the addresses it shows are the only
  // ones OK can send.
  EXPECT_TRUE(device->Control<QRadioButton>(devicectl::kDhcpButton)->isChecked());
  EXPECT_FALSE(device->Control(devicectl::kIpAddressField)->isEnabled());
  rig.prompts.AnswerYes();
  ClickOk(*device);
  // Only the DHCP question is shown: no refusal follows, because the shown addresses pass the
  // checks.
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_TRUE(rig.prompts.shown()[0].text.contains(QStringLiteral(
      "The unit takes its address by DHCP now; it will keep the static addresses shown.")));
  ASSERT_TRUE(rig.WaitIdle());
  const auto configured = Datagrams(*units.sim, "configuration");
  ASSERT_EQ(configured.size(), 1u);
  EXPECT_EQ(Bytes(configured[0].bytes, 8, 12),
            (std::vector<int>{127, 0, 1, 2, 255, 0, 0, 0, 127, 0, 0, 254}));
}

// The units' answers on the tests' own ports: a change is confirmed before it is sent, and what
// the unit answers is what the dialog shows.
TEST(CommsDialogUnits, okAsksFirstNoSendsNothingYesSendsOneRequestAndOkConnectsThere) {
  SimUnits units(2);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  const int row = rig.RowOf(QStringLiteral("127.0.1.1"));
  rig.DoubleClickRow(row);
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  // Unchanged: nothing is sent, and the user is told.
  ClickOk(*device);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_TRUE(rig.prompts.shown()[0].text.contains(QStringLiteral("unchanged")));
  EXPECT_EQ(rig.dialog->DeviceDialog(), nullptr);
  EXPECT_FALSE(rig.dialog->IsBusy());

  rig.DoubleClickRow(row);
  device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  TypeAddress(device->Control<CIpAddressCtrl>(devicectl::kIpAddressField),
              QStringLiteral("127.0.2.60"));
  // Clearing the prompts makes shown() count only this OK, and with no answer scripted the
  // question gets the default answer No.
  rig.prompts.Clear();
  ClickOk(*device);  // No: nothing sent, the dialog stays
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kQuestion);
  EXPECT_EQ(rig.prompts.shown()[0].defaultButton, PromptDefault::kNo);
  EXPECT_FALSE(rig.prompts.shown()[0].text.contains(QStringLiteral("no address on that network")));
  EXPECT_EQ(rig.dialog->DeviceDialog(), device);
  EXPECT_FALSE(rig.dialog->IsBusy());
  rig.prompts.AnswerYes();
  ClickOk(*device);
  ASSERT_TRUE(rig.dialog->IsBusy());
  ASSERT_TRUE(rig.WaitIdle(20000));
  EXPECT_EQ(Datagrams(*units.sim, "configuration").size(), 1u);
  EXPECT_EQ(Datagrams(*units.sim, "reboot").size(), 1u);

  // The row is where the unit went; chosen, it is what OK connects to.
  const int moved = rig.RowOf(QStringLiteral("127.0.2.60"));
  ASSERT_GE(moved, 0);
  EXPECT_EQ(rig.Cell(moved, 4), QStringLiteral("Static (changed, restarting)"));
  // Selecting the moved row copies its address into the main dialog's IP field, which OK then
  // returns.
  rig.ClickRow(moved);
  EXPECT_EQ(rig.Ctl<CIpAddressCtrl>(kIpAddressField)->Address(), "127.0.2.60");
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result().ipAddress, "127.0.2.60");
}

TEST(CommsDialogUnits, aRefusalIsShownAsOneAndAPasswordTypedServesTheUnit) {
  // The unit's password is not the one units are delivered with.
  SimUnits units(1, "127.0.1.1", 300, "s3cr");
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 1);

  // Each call double-clicks the one row, types the new address, replaces the password only when
  // one is given, answers Yes and waits for the job. An ASSERT failing inside it returns from this
  // lambda only.
  const auto change = [&](const QString& address, const QString& password) {
    rig.DoubleClickRow(0);
    CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
    ASSERT_NE(device, nullptr);
    TypeAddress(device->Control<CIpAddressCtrl>(devicectl::kIpAddressField), address);
    if (!password.isEmpty()) {
      auto* field = device->Control<QLineEdit>(devicectl::kPasswordEdit);
      // The text is selected first so that the typed keys replace the default password instead of
      // adding to it.
      field->selectAll();
      QTest::keyClicks(field, password);
    }
    rig.prompts.Clear();
    rig.prompts.AnswerYes();
    ClickOk(*device);
    ASSERT_TRUE(rig.WaitIdle(20000));
  };

  // With no password given, the field keeps its default, which does not match the unit's password.
  change(QStringLiteral("127.0.2.70"), {});
  ASSERT_EQ(rig.prompts.shown().size(), 2u);  // the question, then the refusal
  EXPECT_EQ(rig.prompts.shown()[1].text,
            QStringLiteral("The unit refused the change: authentication failure"));
  EXPECT_EQ(rig.prompts.shown()[1].icon, PromptIcon::kExclamation);
  EXPECT_TRUE(rig.Status().startsWith(
      QStringLiteral("The unit refused the change: authentication failure")));
  // Nothing is marked changed, and the unit was not restarted.
  EXPECT_EQ(rig.Cell(0, 0), QStringLiteral("127.0.1.1"));
  EXPECT_EQ(rig.Cell(0, 4), QStringLiteral("Static"));
  EXPECT_TRUE(Datagrams(*units.sim, "reboot").empty());

  // The second try types the unit's own password, so the change is accepted: the row moves and
  // exactly one restart is sent.
  change(QStringLiteral("127.0.2.71"), QStringLiteral("s3cr"));
  EXPECT_EQ(rig.Cell(0, 0), QStringLiteral("127.0.2.71"));
  EXPECT_EQ(Datagrams(*units.sim, "reboot").size(), 1u);
}

TEST(CommsDialogUnits, aUnitThatDoesNotAnswerTheChangeIsSaidSoAndNotMarkedChanged) {
  // A unit that answers the search but not the change: the stand-in hears the configuration
  // request and stays silent.
  AddpBehaviour mute;
  mute.answersChanges = false;
  AddpResponder silent(0x7F000151, OddUnit({127, 0, 1, 81}, {0x00, 0x0A, 0xB0, 1, 2, 0x51}), mute);
  ASSERT_TRUE(silent.Ready());
  FakeClock clock;
  CommsRig rig;
  rig.clock = &clock;
  // A default AddpPorts replaces kSimPorts, so the search reaches the single responder on the
  // protocol's ports.
  rig.addpPorts = AddpPorts{};
  rig.Open();
  ASSERT_EQ(rig.Rows(), 1);
  rig.DoubleClickRow(0);
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  TypeAddress(device->Control<CIpAddressCtrl>(devicectl::kIpAddressField),
              QStringLiteral("127.0.2.81"));
  rig.prompts.AnswerYes();
  ClickOk(*device);
  ASSERT_TRUE(rig.WaitIdle(20000));
  // No answer means the row keeps its old address and is marked as not answered, not as changed.
  EXPECT_EQ(rig.Cell(0, 0), QStringLiteral("127.0.1.81"));
  EXPECT_EQ(rig.Cell(0, 4), QStringLiteral("Static (no answer to the change)"));
  EXPECT_TRUE(rig.Status().contains(QStringLiteral("did not answer the new settings")));
  // The request reached the unit; no restart followed it.
  int configurations = 0;
  int reboots = 0;
  for (const AddpResponder::Request& request : silent.Requests()) {
    // Each request is sorted into a counter by its sixth byte; a request of six bytes or fewer
    // counts as neither.
    configurations += request.bytes.size() > 5 && request.bytes[5] == 3;
    reboots += request.bytes.size() > 5 && request.bytes[5] == 5;
  }
  EXPECT_EQ(configurations, 1);
  EXPECT_EQ(reboots, 0);
}

TEST(CommsDialogUnits, settingsThatWouldStrandTheUnitAreRefusedAndNothingIsSent) {
  SimUnits units(1);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 1);
  rig.DoubleClickRow(0);
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  auto* address = device->Control<CIpAddressCtrl>(devicectl::kIpAddressField);
  auto* mask = device->Control<CIpAddressCtrl>(devicectl::kSubnetMaskField);
  auto* gateway = device->Control<CIpAddressCtrl>(devicectl::kGatewayField);
  struct Case {
    const char* address;
    const char* mask;
    const char* gateway;
    const char* reason;
  };
  const Case cases[] = {
      {"0.0.0.0", "255.0.0.0", "0.0.0.0", "does not name a host"},
      {"127.255.255.255", "255.0.0.0", "0.0.0.0", "broadcast address of the subnet"},
      {"224.0.5.128", "255.0.0.0", "0.0.0.0", "multicast"},
      {"127.0.1.9", "255.0.255.0", "0.0.0.0", "is not a mask"},
      {"127.0.1.9", "255.0.0.0", "10.0.0.1", "not in the unit's subnet"},
      {"127.0.0.1", "255.0.0.0", "0.0.0.0", "this computer's own (lo)"},
  };
  for (const Case& c : cases) {
    // Addresses are set directly, not typed, so each case reaches the checks exactly as written.
    address->SetAddress(c.address);
    mask->SetAddress(c.mask);
    gateway->SetAddress(c.gateway);
    rig.prompts.Clear();
    ClickOk(*device);
    ASSERT_EQ(rig.prompts.shown().size(), 1u) << c.address;
    const ScriptedPrompts::Shown& shown = rig.prompts.shown()[0];
    EXPECT_TRUE(shown.text.contains(QString::fromLatin1(c.reason))) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.endsWith(QStringLiteral("Nothing was sent to the unit.")));
    EXPECT_EQ(shown.caption, QStringLiteral("ZEMRAnet"));
    EXPECT_EQ(shown.icon, PromptIcon::kExclamation);
    EXPECT_TRUE(device->isVisible());  // still open, to be put right
  }
  // Typed rather than set: "999" and letters never make an address either.
  TypeAddress(address, QStringLiteral("9x99.1.2.3"));
  EXPECT_EQ(address->Address(), "255.1.2.3");
  rig.prompts.Clear();
  ClickOk(*device);
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_TRUE(rig.prompts.shown()[0].text.contains(QStringLiteral("reserved")));

  QTest::mouseClick(device->Control<QPushButton>(devicectl::kCancelButton), Qt::LeftButton);
  EXPECT_EQ(rig.dialog->DeviceDialog(), nullptr);
  EXPECT_FALSE(rig.dialog->IsBusy());
  // The 300 ms pause gives any datagram that was sent after all time to reach the simulator's
  // record before it is checked for emptiness.
  QTest::qWait(300);
  EXPECT_TRUE(Datagrams(*units.sim, "configuration").empty());
  EXPECT_TRUE(Datagrams(*units.sim, "reboot").empty());
}

TEST(CommsDialogUnits, unitsThatCannotBeToldApartOrReachedAreListedButNotConfigured) {
  // Single stand-in units on the protocol's ports, each reporting something odd.
  AddpResponder noHost(0x7F000141, OddUnit({0, 0, 0, 0}, {0x00, 0x0A, 0xB0, 1, 2, 0x41}));
  AddpResponder noMac(0x7F000142, OddUnit({127, 0, 1, 66}, {0, 0, 0, 0, 0, 0}));
  AddpResponder everyMac(0x7F000143,
                         OddUnit({127, 0, 1, 67}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  AddpResponder twinA(0x7F000144, OddUnit({127, 0, 1, 68}, {0x00, 0x0A, 0xB0, 1, 2, 0x44}));
  AddpResponder twinB(0x7F000145, OddUnit({127, 0, 1, 69}, {0x00, 0x0A, 0xB0, 1, 2, 0x44}));
  AddpResponder plain(0x7F000146, OddUnit({127, 0, 1, 70}, {0x00, 0x0A, 0xB0, 1, 2, 0x46}));
  for (const AddpResponder* r : {&noHost, &noMac, &everyMac, &twinA, &twinB, &plain}) {
    ASSERT_TRUE(r->Ready());
  }
  CommsRig rig;
  rig.addpPorts = AddpPorts{};
  rig.Open();
  // All six are listed even though five of them cannot be configured.
  ASSERT_EQ(rig.Rows(), 6);
  EXPECT_EQ(rig.Cell(rig.RowOf(QStringLiteral("127.0.1.66")), 1),
            QStringLiteral("00:00:00:00:00:00"));

  struct Case {
    const char* ip;
    const char* reason;
  };
  // The twins each name the other's address, so the refusal depends on the pair and not on which
  // one answered first.
  const Case refused[] = {
      {"0.0.0.0", "that address is not a single host's"},
      {"127.0.1.66", "no MAC address of its own (00:00:00:00:00:00)"},
      {"127.0.1.67", "no MAC address of its own (FF:FF:FF:FF:FF:FF)"},
      {"127.0.1.68", "the unit at 127.0.1.69 reports the same MAC address"},
      {"127.0.1.69", "the unit at 127.0.1.68 reports the same MAC address"},
  };
  for (const Case& c : refused) {
    rig.prompts.Clear();
    const int row = rig.RowOf(QString::fromLatin1(c.ip));
    ASSERT_GE(row, 0) << c.ip;
    rig.DoubleClickRow(row);
    // The refusal comes as a prompt straight from the double-click, and no Device Settings dialog
    // opens.
    ASSERT_EQ(rig.prompts.shown().size(), 1u) << c.ip;
    const QString text = rig.prompts.shown()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The unit at %1 cannot be configured from here: ")
                                    .arg(QString::fromLatin1(c.ip))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Nothing was sent.")));
    EXPECT_EQ(rig.dialog->DeviceDialog(), nullptr);
  }
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.1.70")));
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);  // an ordinary unit among them opens as usual
  device->reject();

  // Nothing but the search's broadcasts reached any of them.
  for (const AddpResponder* r : {&noHost, &noMac, &everyMac, &twinA, &twinB, &plain}) {
    // Every request any responder saw must be a broadcast, which shows that none was addressed to
    // a unit directly.
    for (const AddpResponder::Request& request : r->Requests()) EXPECT_TRUE(request.broadcast);
  }
}

TEST(CommsDialogUnits, unitsAnsweringWithOneIpAddressAreListedOnceAsTheFirstAnswered) {
  SimUnits units(3);
  // The fault is set before Start, so that the units share an IP address from their first answer.
  units.sim->Faults().Update([](sim::Faults& f) { f.addpDuplicateIp = true; });
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 2);
  const int row = rig.RowOf(QStringLiteral("127.0.1.1"));
  ASSERT_GE(row, 0);
  EXPECT_EQ(rig.Cell(row, 1), QStringLiteral("02:5A:4D:00:00:01"));
  EXPECT_GE(rig.RowOf(QStringLiteral("127.0.1.3")), 0);
}

TEST(CommsDialogUnits, aFullTableOf255UnitsIsListedAndSaidToBeFull) {
  // 250 + 6 = 256 units answer, one more than the 255 rows the list holds.
  SimUnits many(250, "127.0.1.1");
  SimUnits more(6, "127.0.3.1");  // one more than the table holds
  ASSERT_TRUE(many.Start());
  ASSERT_TRUE(more.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 255);
  EXPECT_EQ(rig.dialog->ListedUnits().size(), 255u);
  EXPECT_EQ(rig.Status(),
            QStringLiteral("255 units found, as many as the list holds; more may have answered."));
  // A row far down is as usable as the first.
  const int row = rig.RowOf(QStringLiteral("127.0.1.201"));
  ASSERT_GE(row, 0);
  rig.DoubleClickRow(row);
  CDeviceCommsDlg* device = rig.WaitForDeviceDialog();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Control<QLineEdit>(devicectl::kMacAddressEdit)->text(),
            QStringLiteral("02:5A:4D:00:00:C9"));
  device->reject();
  // The two sets of stand-ins number their MACs alike: a twin is listed but not configured.
  rig.DoubleClickRow(rig.RowOf(QStringLiteral("127.0.3.1")));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_TRUE(rig.prompts.shown()[0].text.contains(QStringLiteral("the same MAC address")));
}

}  // namespace
}  // namespace zemra::test
