// Communication Settings from the main window as a user meets it: the real dialog opened by its
// menu item and by F7, its real buttons pressed, against stand-in thermometers on loopback
// addresses of their own (127.0.46.x). The window's timers are fired by hand, so a "2 s later" is
// the period the connect timer was started with.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "CommsSettingsRig.h"

namespace zemra {
namespace {

// The acceptance as a user meets it: connected to one unit, the menu item opens the dialog, the
// search lists the other unit, a click on its row and OK; the window leaves the first unit, forgets
// what it showed of it, and finds the second one period later. Closing writes the new address.
TEST(CommunicationSettings,
     acceptingAnotherFoundUnitWhileConnectedDropsTheUnitAndConnectsToTheNew) {
  auto first = ThermometerAt("127.0.46.1");
  sim::SimulatorOptions found;
  found.addpUnits = 1;
  found.addpFirstAddress = "127.0.46.2";
  found.addpPort = 2474;
  auto second = StartSimulator(found);

  WindowRig rig;
  rig.addpPorts = {2474, 64943};
  WriteSettings(rig, "SerialAddress 0\nUseTcpMode 1\nIpAddress 127.0.46.1\n");
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000))
      << "no connection to the first unit";
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(FieldText(w, ctl::kSerialNumberEdit), "4711");

  bool opened = false;
  WhenCommsDialogOpens(
      [&](C485SettingsDlg& dialog) {
        ASSERT_TRUE(SpinUntil([&] { return !dialog.IsBusy(); }, 15000));
        auto* list = dialog.Control<QTreeWidget>(commsctl::kUnitList);
        ASSERT_EQ(list->topLevelItemCount(), 1) << "the search found no unit";
        ASSERT_EQ(list->topLevelItem(0)->text(0), "127.0.46.2");
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        dialog.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/comms-from-window.png"));
        Press(dialog, commsctl::kOkButton);
      },
      opened);
  QAction* item = MenuAction(w, cmd::kCommunicationSettings);
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(opened);

  EXPECT_FALSE(w.IsConnected());
  EXPECT_TRUE(w.IsConnecting());
  for (int id : {ctl::kIdentityText, ctl::kSerialNumberEdit, ctl::kUnitAddressEdit})
    EXPECT_TRUE(FieldText(w, id).isEmpty()) << id;
  EXPECT_EQ(w.Comms().IpAddress, "127.0.46.2");
  EXPECT_TRUE(w.Comms().UseTcpMode);
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);

  first->Record().Clear();
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000))
      << "no connection to the second unit";
  ASSERT_TRUE(rig.Settle());
  EXPECT_GT(FramesAt(*second, "127.0.46.2"), 0u);
  EXPECT_EQ(FramesAt(*first, "127.0.46.1"), 0u);
  EXPECT_FALSE(FieldText(w, ctl::kIdentityText).isEmpty());

  rig.prompts.AnswerNo();  // should the panel ask about unsaved edits, the window stays
  w.close();
  const QByteArray written = ReadAll(rig.SettingsPath());
  EXPECT_TRUE(written.contains("IpAddress 127.0.46.2")) << written.toStdString();
  EXPECT_TRUE(written.contains("UseTcpMode 1")) << written.toStdString();
}

// Nothing answers at the address: the window waits. F7 opens the dialog and Cancel stops the
// attempts; the bar says so instead of "Connecting", until OK starts them again.
TEST(CommunicationSettings, cancellingWhileWaitingStopsTheAttemptsUntilTheDialogIsAccepted) {
  WindowRig rig;
  WriteSettings(rig, "SerialAddress 0\nUseTcpMode 1\nIpAddress 127.0.46.3\n");
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(BarText(w), "Connecting");
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  bool opened = false;
  bool attemptsHeld = false;
  WhenCommsDialogOpens(
      [&](C485SettingsDlg& dialog) {
        attemptsHeld = !rig.timers->IsRunning(timer::kConnect) && w.IsCommsSettingsOpen();
        Press(dialog, commsctl::kCancelButton);
        SpinUntil([&] { return !dialog.isVisible(); }, 15000);
      },
      opened);
  QTest::keyClick(&w, Qt::Key_F7);
  ASSERT_TRUE(opened) << "F7 opened no dialog";
  EXPECT_TRUE(attemptsHeld) << "the connect timer ran beneath the dialog";

  EXPECT_FALSE(w.IsConnecting());
  EXPECT_FALSE(w.IsConnected());
  EXPECT_FALSE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(BarText(w), w.ModuleString(4));
  EXPECT_TRUE(w.StatusText().contains("stopped until the Communication Settings are accepted"))
      << w.StatusText().toStdString();
  EXPECT_EQ(w.Comms().IpAddress, "127.0.46.3");
  w.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-attempts-stopped.png"));

  opened = false;
  WhenCommsDialogOpens([&](C485SettingsDlg& dialog) { Press(dialog, commsctl::kOkButton); },
                       opened);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F7);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(w.IsConnecting());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);
  EXPECT_EQ(BarText(w), "Connecting");
}

TEST(CommunicationSettings, theMenuItemShowsItsShortcutF7) {
  WindowRig rig;
  rig.Build();
  QAction* item = MenuAction(*rig.window, cmd::kCommunicationSettings);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_TRUE(rig.window->IsCommandEnabled(cmd::kCommunicationSettings));
  QMenu* menu = nullptr;
  for (QMenu* candidate : rig.window->findChild<QMenuBar*>()->findChildren<QMenu*>())
    if (candidate->actions().contains(item)) menu = candidate;
  ASSERT_NE(menu, nullptr);
  menu->popup(rig.window->mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(SpinUntil([&] { return menu->isVisible(); }));
  EXPECT_TRUE(menu->grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/menu-thermometer.png")));
  menu->hide();
}

}  // namespace
}  // namespace zemra
