// The Communication Settings dialog driven as a user would: what it shows from the values it is
// given, what OK gives back, and its searches against the stand-in units on loopback.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include "DialogRig.h"
#include "dialogs/DialogIds.h"

namespace zemra::test {
namespace {

using namespace commsctl;

// No adapter: the dialog opens at once, its search sends nothing.
struct QuietRig : CommsRig {
  // With no adapter to broadcast from, the search sends nothing and ends at once, so Open returns
  // with the dialog idle.
  QuietRig() {
    adapters = [] { return std::vector<Adapter>{}; };
  }
};

// This is a shorthand for fetching one of the dialog's combo boxes by its control id.
QComboBox* Combo(const CommsRig& rig, int id) {
  return rig.Ctl<QComboBox>(id);
}

// Open with false returns while the search is still running, as the next checks show. Search stays
// disabled until WaitIdle sees the search end.
TEST(CommsDialog, openingInSerialModeStillSearchesAndListsTheUnitsInDiscoveryOrder) {
  SimUnits units(3);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  CommsDialogInput input = DefaultInput();
  input.mode = 0;
  rig.Open(input, false);
  EXPECT_TRUE(rig.dialog->IsSearching());
  EXPECT_FALSE(rig.Ctl(kSearchButton)->isEnabled());  // one search at a time
  EXPECT_EQ(rig.Status(), QStringLiteral("Searching\u2026"));
  ASSERT_TRUE(rig.WaitIdle());

  ASSERT_EQ(rig.Rows(), 3);
  EXPECT_EQ(rig.Status(), QStringLiteral("3 units found."));
  QStringList headers;
  for (int i = 0; i < rig.List()->columnCount(); ++i) headers << rig.List()->headerItem()->text(i);
  EXPECT_EQ(headers, (QStringList{"IP Address", "MAC Address", "Subnet Mask", "Gateway", "Mode"}));
  EXPECT_EQ(rig.List()->columnWidth(1), 125);
  // Rows follow discovery order. Row N-1 is the unit at 127.0.1.N with a MAC ending in N, and even
  // rows report Static while odd rows report DHCP.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(rig.Cell(row, 0), QStringLiteral("127.0.1.%1").arg(row + 1));
    EXPECT_EQ(rig.Cell(row, 1), QStringLiteral("02:5A:4D:00:00:0%1").arg(row + 1));
    EXPECT_EQ(rig.Cell(row, 2), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(rig.Cell(row, 3), QStringLiteral("127.0.0.254"));
    EXPECT_EQ(rig.Cell(row, 4), row % 2 == 0 ? QStringLiteral("Static") : QStringLiteral("DHCP"));
  }
  // Serial mode: the serial controls take input, the list does not; Search is left on.
  for (int id : {kSerialPortCombo, kBaudRateCombo, kLineAddressCombo, kOneToOneCheck}) {
    EXPECT_TRUE(rig.Ctl(id)->isEnabled()) << id;
  }
  // The unit list and the IP field are disabled in serial mode.
  EXPECT_FALSE(rig.Ctl(kUnitList)->isEnabled());
  EXPECT_FALSE(rig.Ctl(kIpAddressField)->isEnabled());
  EXPECT_TRUE(rig.Ctl(kSearchButton)->isEnabled());
  EXPECT_TRUE(rig.Ctl<QRadioButton>(kSerialModeButton)->isChecked());
}

// DefaultInput opens in Ethernet mode. Clicking serial mode disables the list and Search, and
// clicking Ethernet mode enables them again.
TEST(CommsDialog, theModeButtonsSwitchBetweenTheListAndTheSerialControls) {
  QuietRig rig;
  rig.Open();
  EXPECT_TRUE(rig.Ctl<QRadioButton>(kEthernetModeButton)->isChecked());
  for (int id : {kSerialPortCombo, kBaudRateCombo, kLineAddressCombo, kOneToOneCheck}) {
    EXPECT_FALSE(rig.Ctl(id)->isEnabled()) << id;
  }
  EXPECT_TRUE(rig.Ctl(kUnitList)->isEnabled());

  rig.Click(kSerialModeButton);
  EXPECT_FALSE(rig.Ctl(kUnitList)->isEnabled());
  EXPECT_FALSE(rig.Ctl(kSearchButton)->isEnabled());
  EXPECT_TRUE(rig.Ctl(kLineAddressCombo)->isEnabled());

  rig.Click(kEthernetModeButton);
  EXPECT_TRUE(rig.Ctl(kUnitList)->isEnabled());
  EXPECT_TRUE(rig.Ctl(kSearchButton)->isEnabled());
  EXPECT_FALSE(rig.Ctl(kBaudRateCombo)->isEnabled());
}

// lineAddress 0 means one-to-one. The line-address list then shows unitAddress (5) but stays
// disabled, in either mode, until one-to-one is cleared.
TEST(CommsDialog, oneToOneShowsTheUnitAddressInADisabledListInBothModes) {
  for (int mode : {0, 1}) {
    QuietRig rig;
    CommsDialogInput input = DefaultInput();
    input.lineAddress = 0;
    input.unitAddress = 5;
    input.mode = mode;
    rig.Open(input);
    EXPECT_EQ(Combo(rig, kLineAddressCombo)->currentText(), QStringLiteral("5")) << mode;
    EXPECT_FALSE(rig.Ctl(kLineAddressCombo)->isEnabled()) << mode;
    EXPECT_TRUE(rig.Ctl<QCheckBox>(kOneToOneCheck)->isChecked()) << mode;
    // Switching to serial mode keeps the unused list disabled as well.
    rig.Click(kEthernetModeButton);
    rig.Click(kSerialModeButton);
    EXPECT_FALSE(rig.Ctl(kLineAddressCombo)->isEnabled()) << mode;
    rig.Click(kOneToOneCheck);
    EXPECT_TRUE(rig.Ctl(kLineAddressCombo)->isEnabled()) << mode;
    rig.Click(kOneToOneCheck);
    EXPECT_FALSE(rig.Ctl(kLineAddressCombo)->isEnabled()) << mode;
  }
}

// Ticking one-to-one after opening with address 7 makes OK return 0, even though the list still
// reads 7.
TEST(CommsDialog, okWithOneToOneGivesLineAddressZeroWhateverTheListShows) {
  QuietRig rig;
  CommsDialogInput input = DefaultInput();
  input.mode = 0;
  input.lineAddress = 7;
  rig.Open(input);
  EXPECT_EQ(Combo(rig, kLineAddressCombo)->currentText(), QStringLiteral("7"));
  rig.Click(kOneToOneCheck);
  rig.Click(kOkButton);
  EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result().lineAddress, 0);
  EXPECT_EQ(rig.dialog->Result().mode, 0);
}

// The result holds {lineAddress, baudIndex, port, mode, ipAddress}. Port combo index 5 comes back
// as port 6 because ports are numbered from 1, mode stays at DefaultInput's 1, and ipAddress stays
// at its 10.1.10.200.
TEST(CommsDialog, okGivesBackTheChosenSerialValuesAndKeepsTheAddressWithNoRowSelected) {
  QuietRig rig;
  CommsDialogInput input = DefaultInput();
  input.lineAddress = 12;
  input.baudIndex = 1;
  input.port = 2;
  rig.Open(input);
  Combo(rig, kBaudRateCombo)->setCurrentIndex(4);
  Combo(rig, kSerialPortCombo)->setCurrentIndex(5);
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result(), (CommsDialogResult{12, 4, 6, 1, "10.1.10.200"}));
}

// Address 300 is past 254, baud index 9 is past the five speeds, and port 0 is below 1. Each list
// selects nothing, and OK returns 0, -1 and 0 for them.
TEST(CommsDialog, valuesOutsideTheListsSelectNothingAndComeBackAsNone) {
  QuietRig rig;
  CommsDialogInput input = DefaultInput();
  input.lineAddress = 300;
  input.baudIndex = 9;
  input.port = 0;
  rig.Open(input);
  EXPECT_EQ(Combo(rig, kLineAddressCombo)->currentIndex(), -1);
  rig.Click(kOkButton);
  EXPECT_EQ(rig.dialog->Result(), (CommsDialogResult{0, -1, 0, 1, "10.1.10.200"}));
}

// Cancel returns a default-constructed result, even after the one-to-one box has been changed.
TEST(CommsDialog, cancelGivesNothingBack) {
  QuietRig rig;
  rig.Open();
  rig.Click(kOneToOneCheck);
  rig.Click(kCancelButton);
  EXPECT_EQ(rig.dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(rig.dialog->isVisible());
  EXPECT_EQ(rig.dialog->Result(), CommsDialogResult{});
}

// Ports 1 and 2 show their device paths, and ports 3 to 8 still appear as "not present". The
// port-text field keeps the caller's text but is hidden.
TEST(CommsDialog, theListsShowTheirItemsAndTheCallersLabels) {
  QuietRig rig;
  rig.serialPorts = std::make_shared<FixedPorts>(
      std::map<unsigned, std::string>{{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}});
  CommsDialogInput input = DefaultInput();
  input.addressLabel = QStringLiteral("Bus address");
  input.baudRateLabel = QStringLiteral("Line speed");
  input.portText = "2101";
  rig.Open(input);
  EXPECT_EQ(rig.Ctl<QLabel>(kAddressCaption)->text(), QStringLiteral("Bus address"));
  EXPECT_EQ(rig.Ctl<QLabel>(kBaudRateCaption)->text(), QStringLiteral("Line speed"));
  EXPECT_EQ(rig.Ctl<QLineEdit>(kPortTextEdit)->text(), QStringLiteral("2101"));
  EXPECT_FALSE(rig.Ctl(kPortTextEdit)->isVisible());
  // The address the window connects to is shown for editing.
  EXPECT_TRUE(rig.Ctl(kIpAddressField)->isVisible());
  EXPECT_EQ(rig.Ctl<CIpAddressCtrl>(kIpAddressField)->Address(), "10.1.10.200");

  QComboBox* baud = Combo(rig, kBaudRateCombo);
  ASSERT_EQ(baud->count(), 5);
  EXPECT_EQ(baud->itemText(0), QStringLiteral("9600"));
  EXPECT_EQ(baud->itemText(4), QStringLiteral("115200"));
  EXPECT_EQ(baud->currentIndex(), 3);
  QComboBox* address = Combo(rig, kLineAddressCombo);
  // The address list holds 1 to 254, so its last item at index 253 is "254".
  ASSERT_EQ(address->count(), 254);
  EXPECT_EQ(address->itemText(253), QStringLiteral("254"));
  QComboBox* port = Combo(rig, kSerialPortCombo);
  ASSERT_EQ(port->count(), 8);
  EXPECT_EQ(port->itemText(0), QStringLiteral("1 \u2014 /dev/ttyUSB0"));
  EXPECT_EQ(port->itemText(1), QStringLiteral("2 \u2014 /dev/ttyS0"));
  EXPECT_EQ(port->itemText(7), QStringLiteral("8 \u2014 not present"));
}

// These are the two quiet endings: no adapter, so nothing is sent; and loopback with nothing
// answering.
TEST(CommsDialog, eachWayASearchEndsIsSaidUnderTheList) {
  {
    QuietRig rig;
    rig.Open();
    EXPECT_EQ(rig.Status(),
              QStringLiteral("Nothing was sent: this machine has no network adapter that can "
                             "broadcast."));
  }
  {
    CommsRig rig;  // loopback, and no unit there
    rig.Open();
    EXPECT_EQ(rig.Rows(), 0);
    EXPECT_EQ(rig.Status(), QStringLiteral("No units answered."));
  }
}

// The holder binds the search's local port on every address. The dialog's own bind then fails with
// an "in use" reason, and Search succeeds once the holder is closed at the end of the block.
TEST(CommsDialog, aSearchWhoseSocketCannotBeBoundSaysWhyAndSearchTriesAgain) {
  SimUnits units(1);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  {
    // Another program holds the local port.
    std::unique_ptr<UdpSocket> holder;
    int error = 0;
    holder = SystemUdp().Open(error);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->Bind({0, kSimPorts.local}), 0);
    rig.Open();
    EXPECT_EQ(rig.Rows(), 0);
    EXPECT_TRUE(rig.Status().startsWith(QStringLiteral("The search failed: ")));
    EXPECT_TRUE(rig.Status().contains(QStringLiteral("in use"))) << rig.Status().toStdString();
  }
  rig.Click(kSearchButton);
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(rig.Rows(), 1);
  EXPECT_EQ(rig.Status(), QStringLiteral("1 unit found."));
}

// OK clicked mid-search is deferred: OK and Cancel are disabled and the dialog closes only when
// the search ends. The 50 ms timer proves the event loop kept running meanwhile, since ten ticks
// need at least half a second.
TEST(CommsDialog, okDuringASearchEndsTheDialogOnceTheSearchIsOverAndTheWindowStaysLive) {
  SimUnits units(2);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open(DefaultInput(), false);
  ASSERT_TRUE(rig.dialog->IsSearching());
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(50);
  rig.Click(kOkButton);
  EXPECT_TRUE(rig.dialog->isVisible());  // not yet: the search runs on
  EXPECT_FALSE(rig.Ctl(kOkButton)->isEnabled());
  EXPECT_FALSE(rig.Ctl(kCancelButton)->isEnabled());
  EXPECT_EQ(rig.Status(), QStringLiteral("Closing once the search has ended\u2026"));
  ASSERT_TRUE(SpinUntil([&] { return !rig.dialog->isVisible(); }));
  EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result().ipAddress, "10.1.10.200");  // no row was there to select
  EXPECT_GE(ticks, 10);  // about a second of search, and the event loop ran all along
}

TEST(CommsDialog, cancelDuringASearchEndsTheDialogOnceTheSearchIsOver) {
  CommsRig rig;
  rig.Open(DefaultInput(), false);
  // Escape acts as Cancel and is deferred the same way, ending as Rejected once the search is
  // over.
  QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
  EXPECT_TRUE(rig.dialog->isVisible());
  ASSERT_TRUE(SpinUntil([&] { return !rig.dialog->isVisible(); }));
  EXPECT_EQ(rig.dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(rig.dialog->IsBusy());
}

TEST(CommsDialog, aDialogDestroyedDuringASearchWaitsForItsThread) {
  SimUnits units(1);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open(DefaultInput(), false);
  ASSERT_TRUE(rig.dialog->IsSearching());
  // Destroying the dialog mid-search must not hang or crash. The processEvents afterwards runs
  // anything that might have been posted to it.
  rig.dialog.reset();  // joins the search; nothing is posted to the dialog that is gone
  QCoreApplication::processEvents();
  SUCCEED();
}

// Search clears the rows at once and fills them again when the new search ends. The selection is
// lost with the old rows, but the field keeps the address the selected row had put there.
TEST(CommsDialog, searchingAgainListsEveryUnitAgain) {
  SimUnits units(2);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 2);
  rig.ClickRow(1);
  rig.Click(kSearchButton);
  EXPECT_EQ(rig.Rows(), 0);  // the rows go while the search runs
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(rig.Rows(), 2);
  // The selection went with the old rows; the address it put in the field stays.
  const std::string chosen = rig.Ctl<CIpAddressCtrl>(kIpAddressField)->Address();
  EXPECT_NE(chosen, "10.1.10.200");
  rig.Click(kOkButton);
  EXPECT_EQ(rig.dialog->Result().ipAddress, chosen);
}

TEST(CommsDialog, anAddressTypedByHandIsTheOneOkTakes) {
  SimUnits units(2);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 2);
  // Choosing a row fills the field; typing over it wins, as for a unit behind a router.
  rig.ClickRow(rig.RowOf(QStringLiteral("127.0.1.2")));
  auto* field = rig.Ctl<CIpAddressCtrl>(kIpAddressField);
  EXPECT_EQ(field->Address(), "127.0.1.2");
  // A null refusal marks an address that is accepted. The accepted case must come last, because
  // its OK closes the dialog and ends the loop.
  const struct {
    const char* typed;
    const char* refusal;  // null: taken
  } cases[] = {
      {"0.0.0.0", "does not name a host"},
      {"255.255.255.255", "broadcast to every host"},
      {"224.0.5.128", "multicast"},
      {"127.0.0.1", nullptr},
  };
  for (const auto& c : cases) {
    TypeAddress(field, QString::fromLatin1(c.typed));
    // The prompt log is cleared before each OK, so exactly one prompt means that address was
    // refused.
    rig.prompts.Clear();
    rig.Click(kOkButton);
    if (c.refusal) {
      ASSERT_EQ(rig.prompts.shown().size(), 1u) << c.typed;
      EXPECT_TRUE(rig.prompts.shown()[0].text.contains(QString::fromLatin1(c.refusal)));
      EXPECT_TRUE(rig.dialog->isVisible());
    } else {
      EXPECT_TRUE(rig.prompts.shown().empty());
      ASSERT_EQ(rig.dialog->result(), QDialog::Accepted);
      EXPECT_EQ(rig.dialog->Result().ipAddress, c.typed);
    }
  }
}

// An address that is not a dotted quad is handed back unchanged as long as the user never edits
// the field.
TEST(CommsDialog, anAddressThatIsNoDottedQuadIsKeptUntilTheFieldIsTouched) {
  QuietRig rig;
  CommsDialogInput input = DefaultInput();
  input.ipAddress = "thermo-7.plant";  // a settings file may hold anything
  rig.Open(input);
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result().ipAddress, "thermo-7.plant");
}

// An address taken from a list row is kept after a switch to serial mode, and OK returns it
// together with mode 0.
TEST(CommsDialog, okAfterSelectingARowAndSwitchingToSerialTakesThatRowsAddress) {
  SimUnits units(3);
  ASSERT_TRUE(units.Start());
  CommsRig rig;
  rig.Open();
  ASSERT_EQ(rig.Rows(), 3);
  rig.ClickRow(rig.RowOf(QStringLiteral("127.0.1.2")));
  rig.Click(kSerialModeButton);
  rig.Click(kOkButton);
  ASSERT_EQ(rig.dialog->result(), QDialog::Accepted);
  EXPECT_EQ(rig.dialog->Result().ipAddress, "127.0.1.2");
  EXPECT_EQ(rig.dialog->Result().mode, 0);
}

}  // namespace
}  // namespace zemra::test
