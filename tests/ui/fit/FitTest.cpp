// The window on a laptop's screen, 1280 x 720 logical pixels (at 100 % and at 150 %): the whole
// panel and the live area usable without scrolling, no group over another, the trend beside
// them, and a panel that keeps its place whatever signal-processing mode is chosen. Checked from
// the widgets' geometry; the pictures are for a person to look at.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGroupBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ScreenEnvironment.h"
#include "WindowRig.h"
#include "ui/TrafficDock.h"
#include "widgets/CTrendPanel.h"
#include "widgets/CTrendView.h"

namespace zemra {
namespace {

QString PictureName(const char* what) {
  const ScreenSpec& s = TestScreen();
  return QStringLiteral(ZEMRA_TEST_OUTPUT "/%1-%2x%3-at-%4.png")
      .arg(QString::fromLatin1(what))
      .arg(s.width)
      .arg(s.height)
      .arg(s.scale);
}

// The rectangle of `widget` in the window's coordinates.
QRect InWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The controls of the form (each named by its numeric ID) that are shown.
std::vector<QWidget*> ShownControls(CQorvelControllerDlg& w) {
  std::vector<QWidget*> controls;
  for (QWidget* c : w.PanelScroll()->widget()->findChildren<QWidget*>()) {
    bool numeric = false;
    c->objectName().toInt(&numeric);
    if (numeric && c->isVisible()) controls.push_back(c);
  }
  return controls;
}

void ExpectNoGroupOverlaps(CQorvelControllerDlg& w) {
  const QList<QGroupBox*> groups = w.PanelScroll()->widget()->findChildren<QGroupBox*>();
  ASSERT_GE(groups.size(), 5);
  for (qsizetype i = 0; i < groups.size(); ++i)
    for (qsizetype j = i + 1; j < groups.size(); ++j)
      EXPECT_FALSE(InWindow(groups[i], &w).intersects(InWindow(groups[j], &w)))
          << groups[i]->title().toStdString() << " and " << groups[j]->title().toStdString();
}

class Fit : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
  }
  CQorvelControllerDlg& w() { return *rig.window; }
  WindowRig rig;
};

TEST_F(Fit, thePanelAndTheLiveAreaNeedNoScrollingAndNoGroupCoversAnother) {
  const QRect screen = w().screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(TestScreen().width, TestScreen().height));
  EXPECT_TRUE(screen.contains(w().frameGeometry())) << "the window opens on the screen";
  QScrollArea& scroll = *w().PanelScroll();
  EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
  EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible());
  const QRect viewport = InWindow(scroll.viewport(), &w());
  const std::vector<QWidget*> controls = ShownControls(w());
  ASSERT_GT(controls.size(), 60u);
  for (QWidget* c : controls) {
    const QRect r = InWindow(c, &w());
    EXPECT_TRUE(viewport.contains(r)) << c->objectName().toStdString();
    EXPECT_TRUE(screen.contains(r.translated(w().geometry().topLeft())))
        << c->objectName().toStdString();
  }
  ExpectNoGroupOverlaps(w());
  // The trend shares the screen, with room to read it.
  ASSERT_TRUE(w().TrendDock()->isVisible());
  EXPECT_GE(w().Trend()->View().height(), 70);
  EXPECT_TRUE(
      screen.contains(InWindow(w().TrendDock(), &w()).translated(w().geometry().topLeft())));
  EXPECT_TRUE(w().grab().save(PictureName("window")));
}

TEST_F(Fit, theTrafficViewOpensBesideTheTrendAndTheLiveAreaStaysInView) {
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  QTest::keySequence(&w(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
  ASSERT_TRUE(w().Traffic()->isVisible());
  QTest::qWait(50);
  const QRect screen = w().screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w().frameGeometry()));
  // It shares the trend's place as a tab; the live area and the commands above it stay whole in
  // view, and what of the panel the traffic view takes is reachable by scrolling.
  EXPECT_TRUE(w().Traffic()->visibleRegion().boundingRect().height() > 0);
  EXPECT_FALSE(w().PanelScroll()->horizontalScrollBar()->isVisible());
  const QRect viewport = InWindow(w().PanelScroll()->viewport(), &w());
  for (int id : {ctl::kTemperatureBar, ctl::kInternalGauge, ctl::kLaserButton, ctl::kIdentityText})
    EXPECT_TRUE(viewport.contains(InWindow(w().Control(id), &w()))) << id;
  ExpectNoGroupOverlaps(w());
  EXPECT_TRUE(w().grab().save(PictureName("traffic")));
}

TEST_F(Fit, switchingSignalProcessingModesMovesNothing) {
  auto* group = w().Control<QGroupBox>(ctl::kProcessingGroup);
  ASSERT_NE(group, nullptr);
  const int width = w().width();
  const QRect groupPlace = InWindow(group, &w());
  const QRect alarmPlace = InWindow(w().Control(ctl::kAlarm1ModeCombo), &w());
  for (int button : {ctl::kProcessingPeakPickerButton, ctl::kProcessingAveragerButton,
                     ctl::kProcessingTrackHoldButton, ctl::kProcessingPeakPickerButton,
                     ctl::kProcessingNoneButton}) {
    auto* radio = w().Control<QRadioButton>(button);
    QTest::mouseClick(radio, Qt::LeftButton);
    ASSERT_TRUE(radio->isChecked()) << button;
    QTest::qWait(20);
    EXPECT_EQ(w().width(), width) << button;
    EXPECT_EQ(InWindow(group, &w()), groupPlace) << button;
    EXPECT_EQ(InWindow(w().Control(ctl::kAlarm1ModeCombo), &w()), alarmPlace) << button;
    EXPECT_FALSE(w().PanelScroll()->horizontalScrollBar()->isVisible()) << button;
    ExpectNoGroupOverlaps(w());
    if (button == ctl::kProcessingPeakPickerButton) {
      EXPECT_TRUE(w().grab().save(PictureName("peak-picker")));
    }
  }
}

}  // namespace
}  // namespace zemra
