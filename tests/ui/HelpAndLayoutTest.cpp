// What the window says about itself (the Help menu, About, the tooltips, the traffic view's
// count) and the layout it keeps between runs, driven as a user does, with the stand-in
// thermometer behind it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "WindowRig.h"
#include "sim/Simulator.h"
#include "ui/TrafficDock.h"

namespace zemra {
namespace {

// Fixture holding one WindowRig and, for tests that need a unit, a simulator. A test either calls
// rig.Build() itself for an unconnected window or goes through ConnectTo.
class HelpAndLayout : public ::testing::Test {
 protected:
  // Dereferences rig.window, so it is valid only after rig.Build() and before rig.window.reset().
  CQorvelControllerDlg& w() { return *rig.window; }

  // The steps run in a fixed order. The simulator must listen at the address, and the settings
  // file must name that address, before Build reads them. Then the connect timer is fired by hand,
  // and the test spins until the window is both connected and link-idle, so no later step overlaps
  // the connection's own exchanges.
  void ConnectTo(const std::string& address) {
    sim::SimulatorOptions options;
    options.tcpAddresses = {address};
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
    // UseTcpMode 1 makes the window dial the address over TCP rather than open a serial port.
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
    rig.Build();
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  }
  // Keys reach the window's shortcuts only once it is active, so the wait comes first. keys is
  // parsed as a portable key sequence, e.g. "Ctrl+Shift+L".
  void Press(const char* keys) {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keySequence(&w(), QKeySequence(QString::fromLatin1(keys)));
  }
  // The item of the window's menu bar, as the user finds it there.
  QAction* MenuItem(const QString& menu, const QString& item) {
    // Matching is on the exact text including the mnemonic ampersand, e.g. "&Help" and "&About
    // ZEMRAnet". Top items without a menu are skipped, the first match wins, and nullptr means no
    // such item.
    for (QAction* top : w().findChild<QMenuBar*>()->actions()) {
      if (top->text() != menu || !top->menu()) continue;
      for (QAction* action : top->menu()->actions())
        if (action->text() == item) return action;
    }
    return nullptr;
  }

  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

// The About box is checked twice: first on a window with no unit, then on a fresh window connected
// to the simulator.
TEST_F(HelpAndLayout, aboutNamesTheProgramQtAndTheConnectedUnitWithItsFirmware) {
  rig.Build();
  QAction* about = MenuItem(QStringLiteral("&Help"), QStringLiteral("&About ZEMRAnet"));
  ASSERT_NE(about, nullptr);
  about->trigger();
  ASSERT_TRUE(rig.Settle());
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  // Exactly one prompt is asserted just above, so index 0 is the About box.
  const QString unconnected = rig.prompts.shown()[0].text;
  EXPECT_TRUE(unconnected.startsWith(QStringLiteral("ZEMRAnet " ZEMRA_VERSION_TEXT "\nQt 6.")))
      << unconnected.toStdString();
  EXPECT_TRUE(unconnected.endsWith(QStringLiteral("No thermometer connected.")));
  // Dropping the window and forgetting every recorded prompt lets ConnectTo build a new window
  // whose prompts are seen on their own.
  rig.window.reset();
  rig.prompts.Forget([](const ScriptedPrompts::Shown&) { return true; });

  ConnectTo("127.0.29.11");
  about = MenuItem(QStringLiteral("&Help"), QStringLiteral("&About ZEMRAnet"));
  about->trigger();
  ASSERT_TRUE(rig.Settle());
  ASSERT_FALSE(rig.prompts.shown().empty());
  // The last prompt is taken, so the box checked is the one the trigger above showed even if the
  // list holds earlier ones.
  const ScriptedPrompts::Shown& box = rig.prompts.shown().back();
  EXPECT_EQ(box.caption, "About ZEMRAnet");
  EXPECT_EQ(box.icon, PromptIcon::kInformation);
  // Each fragment must occur somewhere in the text; their order is not checked. The address is the
  // one ConnectTo used.
  for (const char* part : {"Thermometer: 4: ZEM2A", "Serial number: 10001",
                           "Firmware (IFO 0):\n    ZEM2A", "Firmware 3.12", "127.0.29.11"})
    EXPECT_TRUE(box.text.contains(QString::fromLatin1(part))) << part << "\n"
                                                              << box.text.toStdString();
}

TEST_F(HelpAndLayout, theGuideOpensOnF1AndEveryCommandsTooltipNamesItsKey) {
  rig.Build();
  Press("F1");
  // The guide is looked up by its object name "guide" among the window's children, so that name is
  // part of what the test relies on.
  auto* guide = w().findChild<QDialog*>(QStringLiteral("guide"));
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisible());
  const QString text = guide->findChild<QTextBrowser*>()->toPlainText();
  for (const char* topic : {"Read", "Write", "gauge", "Internal temp.", "Calibration", "Trend"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(topic))) << topic;
  // The screenshot goes to the test output directory and the save itself must succeed.
  EXPECT_TRUE(guide->grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/guide.png")));

  // The toolbar's buttons say their keys, as the menu items do.
  const auto* toolbar = w().findChild<QToolBar*>(QStringLiteral("toolbar"));
  ASSERT_NE(toolbar, nullptr);
  QStringList tips;
  // Tooltips are gathered in toolbar order, so the comparison also pins the toolbar to exactly
  // these two actions in this order.
  for (QAction* action : toolbar->actions()) tips << action->toolTip();
  EXPECT_EQ(tips, (QStringList{QStringLiteral("Read from Thermometer (F5)"),
                               QStringLiteral("Write to Thermometer (F6)")}));
  for (QAction* top : w().findChild<QMenuBar*>()->actions()) {
    // top->menu() is used unchecked here, so every action on the menu bar must carry a menu.
    for (QAction* action : top->menu()->actions()) {
      // Separators and items without a shortcut are skipped. Every other item's tooltip must end
      // with its shortcut in native text, e.g. "(F5)".
      if (action->isSeparator() || action->shortcut().isEmpty()) continue;
      EXPECT_TRUE(action->toolTip().endsWith(
          QStringLiteral("(%1)").arg(action->shortcut().toString(QKeySequence::NativeText))))
          << action->toolTip().toStdString();
    }
  }
}

// Each listed lamp must have some tooltip. The gauge and internal-lamp tooltips must state their
// limits in whichever unit is selected.
TEST_F(HelpAndLayout, theLampsAndTheGaugeSayWhatTheyShowInTheDisplayUnit) {
  ConnectTo("127.0.29.12");
  for (int lamp : {ctl::kInternalLamp, ctl::kAlarm1Lamp, ctl::kAlarm2Lamp, ctl::kSignalLamp,
                   ctl::kObscurationLamp, ctl::kLaserLamp, ctl::kCalibrationLamp})
    EXPECT_FALSE(w().Control(lamp)->toolTip().isEmpty()) << lamp;
  // A lambda, so the tooltip is read again after the unit switch instead of once.
  const auto gaugeTip = [&] { return w().Control(ctl::kInternalGauge)->toolTip(); };
  EXPECT_TRUE(gaugeTip().contains(QStringLiteral("to 60\u00b0C (normal)")))
      << gaugeTip().toStdString();
  // The Celsius and Fahrenheit checks state the same limits: 70°C is 70 × 9/5 + 32 = 158°F, and
  // 60°C is 140°F.
  EXPECT_TRUE(w().Control(ctl::kInternalLamp)->toolTip().endsWith(QStringLiteral("70\u00b0C")));
  EXPECT_TRUE(w().Control(ctl::kTemperatureBar)->toolTip().contains(QStringLiteral("mA")));
  // The click plus Settle must be enough for the window to rewrite its tooltips in °F.
  QTest::mouseClick(w().Control<QWidget>(ctl::kFahrenheitButton), Qt::LeftButton);
  ASSERT_TRUE(rig.Settle());
  EXPECT_TRUE(gaugeTip().contains(QStringLiteral("to 140\u00b0F (normal)")))
      << gaugeTip().toStdString();
  EXPECT_TRUE(w().Control(ctl::kInternalLamp)->toolTip().endsWith(QStringLiteral("158\u00b0F")));
}

TEST_F(HelpAndLayout, theTrafficCountFollowsItsFilter) {
  ConnectTo("127.0.29.13");
  // Ctrl+Shift+L shows the traffic dock, as the layout test below also relies on. One fired poll
  // then fills it with frames.
  Press("Ctrl+Shift+L");
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  TrafficDock& traffic = *w().Traffic();
  // More than ten rows gives the filter a mix of matching and non-matching rows.
  ASSERT_TRUE(SpinUntil([&] { return traffic.Model().rowCount() > 10; }));
  auto* counts = traffic.findChild<QLabel*>(QStringLiteral("trafficCounts"));
  const int all = traffic.Model().rowCount();
  // Unfiltered, the label reads e.g. "42 rows".
  EXPECT_EQ(counts->text(), QStringLiteral("%1 rows").arg(all));
  auto* filter = traffic.findChild<QLineEdit*>(QStringLiteral("trafficFilter"));
  QTest::keyClicks(filter, QStringLiteral("TSN"));
  // The expected count is recomputed over every row. A row counts once, at its first field
  // containing "TSN" in any case. With 7 matches out of 42 rows, the label must read "7 of 42 rows
  // shown".
  int shown = 0;
  for (int i = 0; i < all; ++i) {
    const TrafficRow& row = traffic.Model().Row(i);
    for (const QString& field : {row.time, row.line, row.direction, row.hex, row.text, row.decoded})
      if (field.contains(QStringLiteral("TSN"), Qt::CaseInsensitive)) {
        ++shown;
        break;
      }
  }
  // Guards against a vacuous pass where no row matches.
  ASSERT_GT(shown, 0);
  EXPECT_EQ(counts->text(), QStringLiteral("%1 of %2 rows shown").arg(shown).arg(all));
  EXPECT_TRUE(w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/traffic-filtered.png")));
}

TEST_F(HelpAndLayout, theDocksComeBackWhereTheUserLeftThem) {
  // A fresh temporary directory gives each run its own layout file, removed when the test ends.
  QTemporaryDir config;
  rig.windowStatePath = config.filePath(QStringLiteral("zemranet.ini")).toStdString();
  rig.Build();
  // Without a saved layout, the trend dock is shown and the traffic dock hidden.
  EXPECT_TRUE(w().TrendDock()->isVisible());
  EXPECT_FALSE(w().Traffic()->isVisible());
  Press("Ctrl+Shift+T");  // the trend hidden
  Press("Ctrl+Shift+L");  // the traffic view shown
  ASSERT_FALSE(w().TrendDock()->isVisible());
  ASSERT_TRUE(w().Traffic()->isVisible());
  // Ctrl+Q must close the window, leaving the layout saved at windowStatePath for the rebuild
  // below.
  Press("Ctrl+Q");
  ASSERT_FALSE(w().isVisible());

  rig.window.reset();
  // The rebuilt window reads the same windowStatePath, so the toggled docks must come back as
  // left.
  rig.Build();
  EXPECT_FALSE(w().TrendDock()->isVisible());
  EXPECT_TRUE(w().Traffic()->isVisible());
  // The View menu's checks follow the restored docks.
  EXPECT_FALSE(MenuItem(QStringLiteral("&View"), QStringLiteral("&Trend"))->isChecked());
  EXPECT_TRUE(MenuItem(QStringLiteral("&View"), QStringLiteral("T&raffic"))->isChecked());
  // Restoring a layout shows no prompt.
  EXPECT_TRUE(rig.prompts.shown().empty());
}

TEST_F(HelpAndLayout, aDamagedOrForeignLayoutFileIsIgnoredWithoutAWord) {
  QTemporaryDir config;
  const QString path = config.filePath(QStringLiteral("zemranet.ini"));
  rig.windowStatePath = path.toStdString();
  // A layout of another version, then one whose bytes are no layout, then no INI at all.
  const QByteArray files[] = {
      "[window]\nversion=99\ngeometry=@ByteArray(x)\ndocks=@ByteArray(y)\n",
      "[window]\nversion=1\ngeometry=@ByteArray(\\0\\x1\\x2garbage)\n"
      "docks=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\x1\\xfd\\0\\0\\0\\x3)\n",
      QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20),
  };
  // For each content, the file is overwritten and a fresh window built. Every time, the default
  // layout must return and no prompt may appear.
  for (const QByteArray& bytes : files) {
    WriteAll(path, bytes);
    rig.window.reset();
    rig.Build();
    // The bytes are streamed only to name the failing case.
    EXPECT_TRUE(w().TrendDock()->isVisible()) << bytes.toStdString();
    EXPECT_FALSE(w().Traffic()->isVisible());
    EXPECT_FALSE(w().TrendDock()->isFloating());
    EXPECT_TRUE(rig.prompts.shown().empty());
  }
}

}  // namespace
}  // namespace zemra
