// The traffic view: one row for every entry of the traffic log over a serial line, Ethernet
// traffic marked as such, a burst kept bounded, and its filter, pause and copy controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <thread>

#include "PtyResolver.h"
#include "WindowRig.h"
#include "link/Information.h"
#include "platform/SerialBackend.h"
#include "sim/Simulator.h"
#include "ui/CommandRelay.h"
#include "ui/TrafficDock.h"
#include "ui/TrafficFeed.h"

namespace zemra {
namespace {

// Activates the window and waits until it really is active before sending the keys, because the
// shortcuts are matched against the active window; a failed ASSERT here only returns from this
// helper, so the calling test goes on.
void Press(CQorvelControllerDlg& w, const char* keys) {
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keySequence(&w, QKeySequence(QString::fromLatin1(keys)));
}

// A log line's count and bytes as the view shows them: "Received 3 bytes", "02 31 03".
std::pair<QString, QString> AsShown(const QString& logLine) {
  // section with only a start index keeps everything after the first tab, so the log line's
  // leading field is dropped and further tabs stay in the entry.
  const QString entry = logLine.section(QLatin1Char('\t'), 1);
  const QString heading = entry.section(QLatin1Char(':'), 0, 0);
  // Only the word "Read" gives "Received"; any other first word is shown as "Sent", and the second
  // word is taken as the count without checking it against the bytes.
  const QStringList words = heading.split(QLatin1Char(' '));  // "Read", "3", "bytes"
  const QString direction =
      words.value(0) == QLatin1String("Read") ? QStringLiteral("Received") : QStringLiteral("Sent");
  // Everything after the first colon is split on spaces, and SkipEmptyParts drops the empty piece
  // left by the space after the colon.
  QStringList bytes =
      entry.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Each byte word loses its first two characters and is upper-cased, so a word such as 0x1f
  // becomes 1F.
  for (QString& byte : bytes) byte = byte.mid(2).toUpper();
  return {QStringLiteral("%1 %2 bytes").arg(direction, words.value(1)),
          bytes.join(QLatin1Char(' '))};
}

TEST(TrafficView, listsEveryEntryOfTheTrafficLogOfAWholeConfigurationReadOverASerialLine) {
  QTemporaryDir scratch;
  // The simulator's pseudo-terminal link is made at this path inside the scratch folder, and
  // PtyResolver below points the window's serial port at the same path.
  const std::string device = scratch.path().toStdString() + "/ttyZEMRA";
  sim::SimulatorOptions options;
  options.ptyLink = device;
  sim::Simulator simulator(options);
  std::string error;
  ASSERT_TRUE(simulator.Start(&error)) << error;

  WindowRig rig;
  // UseTcpMode 0 makes the window open the serial link built by the factory below rather than
  // Ethernet.
  WriteAll(rig.SettingsPath(),
           "[Communication Settings]\nSerialAddress 1\nSerialBaudRate 3\n"
           "SerialPort 1\nUseTcpMode 0\n[end]\n");
  const QString log = scratch.filePath(QStringLiteral("ZEMRAnet.log"));
  // The factory gives the link a TrafficLog file, so every transfer is also written to disk and
  // the rows can be compared with a record kept apart from the view.
  rig.Build([&](EventPoster poster) {
    return std::make_unique<CQRVSerialPort>(std::move(poster), SystemClock(), MakeTermiosBackend(),
                                            std::make_shared<PtyResolver>(device),
                                            TrafficLog(log.toStdString()));
  });
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(w.IsConnected());
  // The same shortcut shows the dock here and hides it again at the end of the test.
  Press(w, "Ctrl+Shift+L");
  ASSERT_TRUE(w.Traffic()->isVisible());

  // The whole configuration, read again by the Read command.
  Press(w, "F5");
  // Settle waits until the link is idle; an empty prompt list means the read raised no error
  // message.
  ASSERT_TRUE(rig.Settle());
  EXPECT_TRUE(rig.prompts.shown().empty());
  ASSERT_TRUE(rig.Fire(timer::kPoll));

  // The log is read only after the poll; SkipEmptyParts drops the empty piece after the final
  // newline.
  const QStringList entries =
      QString::fromLatin1(ReadAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const TrafficModel& rows = w.Traffic()->Model();
  // Rows reach the model through the event loop, so the test spins until enough have come; the
  // exact count is checked afterwards, so surplus rows still fail.
  ASSERT_TRUE(SpinUntil([&] { return rows.rowCount() >= entries.size(); }));
  // A floor on the log's size, so a nearly empty exchange cannot pass the row-by-row comparison
  // trivially.
  ASSERT_GT(entries.size(), 60);
  ASSERT_EQ(rows.rowCount(), entries.size());
  // Row i is matched with log line i, so the order of the rows is checked as well as their
  // content.
  for (int i = 0; i < entries.size(); ++i) {
    const auto [direction, hex] = AsShown(entries[i]);
    EXPECT_EQ(rows.Row(i).direction, direction) << i << " " << entries[i].toStdString();
    EXPECT_EQ(rows.Row(i).hex, hex) << i;
    EXPECT_EQ(rows.Row(i).line, "Serial");
  }
  // Every read frame of the sequence is decoded, with its reply.
  int decodedReads = 0;
  for (int i = 0; i < rows.rowCount(); ++i)
    if (rows.Row(i).decoded.startsWith(QLatin1String("read "))) ++decodedReads;
  // The last row must be decoded as well; it comes from the poll fired after the read.
  EXPECT_GE(decodedReads, 30);
  EXPECT_EQ(rows.Row(rows.rowCount() - 1).decoded.left(6), "IAC = ");

  QWidget* table = w.Traffic()->findChild<QTableView*>(QStringLiteral("trafficTable"));
  // The screenshot goes to the test output folder for a person to look at; a failed save is only
  // an EXPECT, so the test goes on.
  QImage shot = w.grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/traffic-serial.png")));
  EXPECT_TRUE(table->isVisible());
  Press(w, "Ctrl+Shift+L");
  EXPECT_FALSE(w.Traffic()->isVisible());
}

TEST(TrafficView, ethernetTrafficIsListedAndMarkedAsSuch) {
  const std::string address = "127.0.25.9";
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  sim::Simulator simulator(options);
  std::string error;
  ASSERT_TRUE(simulator.Start(&error)) << error;
  WindowRig rig;
  WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                          "UseTcpMode 1\nIpAddress ") +
                                   address.c_str() + "\n[end]\n");
  rig.Build();
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  // Fire alone does not wait for the connection, so the test also spins until the window reports
  // it is both connected and idle.
  ASSERT_TRUE(SpinUntil([&] { return rig.window->IsConnected() && rig.window->IsLinkIdle(); }));
  // With the signal set to 250.0, the row below is expected to read "HTP = 4000", since 250 * 16 =
  // 4000.
  simulator.Model().SetSignal(250.0);
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  const TrafficModel& rows = rig.window->Traffic()->Model();
  // Only waits for the first row; every row present when the loop runs must be marked Ethernet.
  ASSERT_TRUE(SpinUntil([&] { return rows.rowCount() > 0; }));
  bool sawTemperature = false;
  for (int i = 0; i < rows.rowCount(); ++i) {
    EXPECT_EQ(rows.Row(i).line, "Ethernet") << i;
    if (rows.Row(i).decoded == QStringLiteral("HTP = %1").arg(250 * 16)) sawTemperature = true;
  }
  EXPECT_TRUE(sawTemperature);
}

// Even i gives a Wrote entry carrying the same fixed command text; odd i gives a Read entry
// carrying the digits of i. The tests expect a reply to decode as "HTP = i" because of the command
// sent before it, and the command itself as "read HTP".
TrafficEntry Frame(int i) {
  TrafficEntry entry;
  entry.kind = i % 2 ? TransferKind::Read : TransferKind::Wrote;
  const std::string text = i % 2 ? "\x02\x01" + std::to_string(i) + "\x03" : "\x02\x01RAHTP\x03";
  entry.bytes.assign(text.begin(), text.end());
  entry.count = static_cast<int>(entry.bytes.size());
  entry.when = std::chrono::system_clock::now();
  return entry;
}

TEST(TrafficView, aBurstOfTenThousandFramesIsTakenInFewBatchesAndKeptBounded) {
  QObject context;
  // The feed takes the relay; its callback ignores the int it is passed.
  auto relay = std::make_shared<CommandRelay>(&context, [](int) {});
  TrafficDock dock;
  dock.show();
  int batches = 0;
  qint64 longestBatchMs = 0;
  std::shared_ptr<TrafficFeed> feed;
  // The callback reads feed through the reference; that works because feed is assigned before the
  // worker thread sends any frame.
  feed = std::make_shared<TrafficFeed>(relay, [&] {
    ++batches;
    QElapsedTimer clock;
    clock.start();
    // Take hands over the entries gathered since the last batch, with the number dropped, and the
    // timing covers adding them to the dock.
    TrafficFeed::Batch batch = feed->Take();
    dock.AddEntries(batch.entries, batch.dropped);
    longestBatchMs = std::max(longestBatchMs, clock.elapsed());
  });
  constexpr int kBurst = 10'000;
  // One thread sends all 10,000 frames with no pause, while this thread turns the event loop
  // inside SpinUntil.
  std::thread worker([&] {
    for (int i = 0; i < kBurst; ++i) feed->OnTransfer(Frame(i));
  });
  // The window's thread turns its event loop while the frames come.
  const bool allShown = SpinUntil([&] {
    const TrafficModel& m = dock.Model();
    // Frame 9999 is odd and is the last one sent, so a last row reading "HTP = 9999" means the
    // whole burst has been shown.
    return m.rowCount() > 0 && m.Row(m.rowCount() - 1).decoded == QStringLiteral("HTP = 9999");
  });
  // The join comes before the assertion: leaving the test through a failed ASSERT with the thread
  // still joinable would end the program when std::thread is destroyed.
  worker.join();
  ASSERT_TRUE(allShown);
  EXPECT_EQ(dock.Model().rowCount(), TrafficModel::kMaxRows);
  // Fewer than 200 batches for 10,000 frames means each batch held 50 frames on average.
  EXPECT_LT(batches, 200);
  // The newest rows, in order, without a gap.
  const TrafficModel& m = dock.Model();
  for (int i = 0; i < m.rowCount(); ++i) {
    // The kept rows are the newest frames, so the last row (i = rowCount - 1) maps to frame 9999
    // and row 0 maps to frame 10000 - rowCount.
    const int frame = kBurst - m.rowCount() + i;
    ASSERT_EQ(m.Row(i).decoded,
              frame % 2 ? QStringLiteral("HTP = %1").arg(frame) : QStringLiteral("read HTP"))
        << i;
  }
  // Written to the test's XML report as well as printed, so the timing can be followed from run to
  // run.
  RecordProperty("batches", batches);
  RecordProperty("longestBatchMs", static_cast<int>(longestBatchMs));
  std::cout << "burst of " << kBurst << " frames: " << batches << " batches, longest "
            << longestBatchMs << " ms\n";
}

TEST(TrafficView, filterPauseClearAndCopyWorkFromTheirControls) {
  TrafficDock dock;
  dock.resize(800, 300);
  dock.show();
  std::vector<TrafficEntry> entries;
  // Frames 0 to 5 alternate: commands at even indices and replies at odd ones.
  for (int i = 0; i < 6; ++i) entries.push_back(Frame(i));
  dock.AddEntries(entries);
  auto& table = dock.Table();
  EXPECT_EQ(table.model()->rowCount(), 6);

  // table.model() is the filtered view, while dock.Model() keeps every row. Of the six rows, only
  // frame 3 decodes as "HTP = 3".
  QTest::keyClicks(dock.findChild<QLineEdit*>(QStringLiteral("trafficFilter")), "HTP = 3");
  EXPECT_EQ(table.model()->rowCount(), 1);
  QTest::mouseClick(dock.findChild<QPushButton*>(QStringLiteral("trafficCopy")), Qt::LeftButton);
  // The copy button copies the rows the filter leaves, each followed by a newline.
  EXPECT_EQ(QApplication::clipboard()->text(), dock.Model().RowText(3) + "\n");
  EXPECT_TRUE(dock.Model().RowText(3).endsWith("\tHTP = 3"));
  dock.findChild<QLineEdit*>(QStringLiteral("trafficFilter"))->clear();
  EXPECT_EQ(table.model()->rowCount(), 6);

  auto* pause = dock.findChild<QPushButton*>(QStringLiteral("trafficPause"));
  // While paused, added entries are not listed, and the model stays at six rows.
  QTest::mouseClick(pause, Qt::LeftButton);
  dock.AddEntries({Frame(6), Frame(7)});
  EXPECT_EQ(dock.Model().rowCount(), 6);
  QTest::mouseClick(pause, Qt::LeftButton);
  // The reply after the pause still finds its command.
  dock.AddEntries({Frame(8), Frame(9)});
  ASSERT_EQ(dock.Model().rowCount(), 8);
  EXPECT_EQ(dock.Model().Row(7).decoded, "HTP = 9");
  // 8 rows is 6 + 2; the two not listed are frames 6 and 7, which came while paused.
  EXPECT_EQ(dock.findChild<QLabel*>(QStringLiteral("trafficCounts"))->text(),
            "8 rows, 2 not listed");

  // Ctrl+C in the table copies the rows selected.
  table.setFocus();
  // Only row 0 is selected, so Ctrl+C copies that row alone.
  table.selectRow(0);
  QTest::keySequence(&table, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), dock.Model().RowText(0) + "\n");

  QTest::mouseClick(dock.findChild<QPushButton*>(QStringLiteral("trafficClear")), Qt::LeftButton);
  EXPECT_EQ(dock.Model().rowCount(), 0);
}

}  // namespace
}  // namespace zemra
