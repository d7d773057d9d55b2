// A screen smaller than any the window was made for (800 x 480): the window still opens on it,
// says nothing about it, and its panel scrolls instead of laying one group over another.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ScreenEnvironment.h"
#include "WindowRig.h"

namespace zemra {
namespace {

TEST(SmallScreen, theWindowOpensOnItAndThePanelScrolls) {
  WindowRig rig;
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect screen = w.screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(TestScreen().width, TestScreen().height));
  EXPECT_TRUE(screen.contains(w.frameGeometry()));
  EXPECT_TRUE(rig.prompts.shown().empty());
  QScrollArea& scroll = *w.PanelScroll();
  QTest::qWait(50);  // the layout settles in the event loop
  EXPECT_TRUE(scroll.verticalScrollBar()->isVisible() || scroll.horizontalScrollBar()->isVisible());
  // The form keeps the size its layout needs inside the scroll area: no group over another.
  QWidget* form = scroll.widget();
  EXPECT_GE(form->width(), form->minimumSizeHint().width());
  EXPECT_GE(form->height(), form->minimumSizeHint().height());
  const QList<QGroupBox*> groups = form->findChildren<QGroupBox*>();
  for (qsizetype i = 0; i < groups.size(); ++i)
    for (qsizetype j = i + 1; j < groups.size(); ++j)
      EXPECT_FALSE(groups[i]
                       ->geometry()
                       .translated(groups[i]->parentWidget()->mapTo(form, QPoint()))
                       .intersects(groups[j]->geometry().translated(
                           groups[j]->parentWidget()->mapTo(form, QPoint()))));
  // Scrolled to the bottom, the last group is in view.
  scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
  scroll.horizontalScrollBar()->setValue(scroll.horizontalScrollBar()->maximum());
  QWidget* calibration = w.Control(ctl::kCalibrationSpin);
  const QRect inViewport(calibration->mapTo(scroll.viewport(), QPoint()), calibration->size());
  EXPECT_TRUE(scroll.viewport()->rect().contains(inViewport));
  EXPECT_TRUE(w.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-800x480.png")));
}

}  // namespace
}  // namespace zemra
