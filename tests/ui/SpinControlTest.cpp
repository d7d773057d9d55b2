/*
 * Tests the stepping arithmetic as free functions, then the two spin controls each paired with a
 * line-edit buddy. The free functions (range-derived step, clamped decimal step, list step by
 * value, locale-free formatting, hold acceleration) are checked against case tables. The widget
 * tests treat the buddy's text as the control's value: stepping reads it, clamps, and writes it
 * back before deltaPos is emitted to the parent. The held-arrow test shows a real window and waits
 * six seconds of real time, so it is the slow one here.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/SpinStepping.h"

namespace zemra {
namespace {

// Worked case: 0..1500 has a span of 1500, a thousandth is 1.5, rounded up to a power of ten gives
// 10. A nonzero step is returned as given (800..1200 step 1 gives 1), and an empty or reversed
// range (5..5, 10..0) gives 1.
TEST(SpinStepping, stepZeroStandsForAThousandthOfTheSpanRoundedUpToAPowerOfTen) {
  struct Case {
    double minimum, maximum, step, expected;
  };
  const Case cases[] = {
      {0, 10, 0.0, 0.01},     {0, 1000, 0.0, 1.0}, {0, 1, 0.0, 0.001},
      {0.1, 1.0, 0.0, 0.001}, {0, 1500, 0.0, 10},  {800, 1200, 1, 1},
      {0, 10, 0.1, 0.1},      {5, 5, 0.0, 1.0},    {10, 0, 0.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StepForRange(c.minimum, c.maximum, c.step), c.expected)
        << c.minimum << ".." << c.maximum << " step " << c.step;
}

// Worked cases: 0.05 below the minimum steps up to the minimum 0.1, not to 0.051; 7.5 by -100
// steps of 0.1 would reach -2.5 and is clamped to 0; -0.1 by one 0.1 step lands on zero, shown as
// "0.000".
TEST(SpinStepping, decimalStepsClampAtTheLimitsAndNeverWrap) {
  struct Case {
    double shown;
    int delta;
    double step, minimum, maximum;
    const char* expected;  // as shown with 3 decimals
  };
  const Case cases[] = {
      {0.999, 1, 0.001, 0.1, 1.0, "1.000"}, {1.000, 1, 0.001, 0.1, 1.0, "1.000"},
      {0.05, 1, 0.001, 0.1, 1.0, "0.100"},  {0.1, -1, 0.001, 0.1, 1.0, "0.100"},
      {0.5, 20, 0.001, 0.1, 1.0, "0.520"},  {0.95, -5, 0.001, 0.1, 1.0, "0.945"},
      {1.2, -1, 0.001, 0.8, 1.25, "1.199"}, {1199, 20, 1, 800, 1200, "1200.000"},
      {-0.1, 1, 0.1, -10, 10, "0.000"},     {7.5, -100, 0.1, 0, 10, "0.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFixed(StepDecimal(c.shown, c.delta, c.step, c.minimum, c.maximum), 3),
              c.expected)
        << c.shown << " by " << c.delta;
}

// A negative decimal count is treated as zero ("2"), a tiny negative that rounds to zero loses its
// minus sign, and FormatShortest keeps six significant digits before switching to exponent form,
// as with printf's %g.
TEST(SpinStepping, formatsAsPrintfWouldWithThePointWhateverTheLocale) {
  EXPECT_EQ(FormatFixed(0.95, 3), "0.950");
  EXPECT_EQ(FormatFixed(1000, 0), "1000");
  EXPECT_EQ(FormatFixed(2.5, 1), "2.5");
  EXPECT_EQ(FormatFixed(2.25, -1), "2");
  EXPECT_EQ(FormatFixed(-1.5, 1), "-1.5");
  EXPECT_EQ(FormatFixed(-0.00001, 3), "0.000");
  EXPECT_EQ(FormatShortest(0.5), "0.5");
  EXPECT_EQ(FormatShortest(20), "20");
  EXPECT_EQ(FormatShortest(0.05), "0.05");
  EXPECT_EQ(FormatShortest(512), "512");
  EXPECT_EQ(FormatShortest(1234567), "1.23457e+06");
}

// Steps move by value, not by position: 1.5 lies between 1 and 2, so up lands on index 2 and down
// on index 1. Values beyond either end clamp to the first or last index, and 2 by -5 lands on
// index 1, one item down.
TEST(SpinStepping, listStepsGoByValueFromAnyText) {
  const std::vector<double> items = {0.5, 1, 2, 5};
  struct Case {
    double shown;
    int delta;
    int expected;
  };
  const Case cases[] = {
      {1.5, 1, 2},  {1.5, -1, 1}, {1, 1, 2},  {1, -1, 0},   {5, 1, 3},   {100, 1, 3},
      {0.5, -1, 0}, {-3, -1, 0},  {-3, 1, 0}, {100, -1, 3}, {0.5, 1, 1}, {2, -5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepListIndex(items, c.shown, c.delta), c.expected) << c.shown << " by " << c.delta;
  // A single-item list always yields index 0, whatever the value or direction.
  const std::vector<double> one = {3};
  EXPECT_EQ(StepListIndex(one, 0, 1), 0);
  EXPECT_EQ(StepListIndex(one, 9, -1), 0);
}

// The argument is how long the arrow has been held: increment 1 until 2.0, the first given
// increment (5) from 2.0, the second (20) from 5.0 on.
TEST(SpinStepping, holdingAnArrowAcceleratesAtTheUsualThresholds) {
  const SpinAccels accels = Accelerations(5, 20);
  EXPECT_EQ(AccelIncrement(accels, 0.0), 1);
  EXPECT_EQ(AccelIncrement(accels, 1.9), 1);
  EXPECT_EQ(AccelIncrement(accels, 2.0), 5);
  EXPECT_EQ(AccelIncrement(accels, 4.9), 5);
  EXPECT_EQ(AccelIncrement(accels, 5.0), 20);
  EXPECT_EQ(AccelIncrement(accels, 60.0), 20);
}

// A spin control with its buddy, as the form pairs them.
template <class Spin>
struct SpinWithBuddy {
  // The parent is declared first so it exists when the buddy and spin initializers run; it owns
  // both through Qt parenting and deletes them with itself.
  QWidget parent;
  QLineEdit* buddy = new QLineEdit(&parent);
  Spin* spin = new Spin(&parent);
  SpinWithBuddy() { spin->SetBuddy(buddy); }
};

// Checks the defaults before any SetRange (0..100, step 1, no decimals), then clamping at the
// maximum and the minimum, and parsing of the buddy's text.
TEST(CDecimalSpinCtrl, valueIsTheBuddysTextAndArrowsClamp) {
  SpinWithBuddy<CDecimalSpinCtrl> w;
  EXPECT_EQ(w.spin->Minimum(), 0.0);
  EXPECT_EQ(w.spin->Maximum(), 100.0);
  EXPECT_EQ(w.spin->StepSize(), 1.0);
  EXPECT_EQ(w.spin->Decimals(), 0);
  // Held arrows speed up before any range was set, as after one.
  EXPECT_EQ(w.spin->Accelerations()[1].increment, 5);
  EXPECT_EQ(w.spin->Accelerations()[2].increment, 20);

  w.spin->SetRange(0.1, 1.0, 0.001, 5, 20);
  w.spin->SetDecimals(3);
  w.spin->SetDecimals(-2);  // ignored
  EXPECT_EQ(w.spin->Decimals(), 3);
  w.spin->SetValue(0.999);
  EXPECT_EQ(w.buddy->text(), "0.999");
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "1.000");
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "1.000");

  w.buddy->setText("0.05");  // typed below the minimum
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "0.100");

  // GetValue parses the leading number as strtod does: the space is skipped, "9.5e-1" is read as
  // 0.95, and the trailing letters are ignored.
  w.buddy->setText(" 9.5e-1xyz");
  EXPECT_DOUBLE_EQ(w.spin->GetValue(), 0.95);
  w.buddy->setText("abc");  // no number: the minimum
  EXPECT_DOUBLE_EQ(w.spin->GetValue(), 0.1);

  w.spin->SetValue(5.0);  // SetValue applies no limit
  EXPECT_EQ(w.buddy->text(), "5.000");
}

// The handler reads the buddy during deltaPos and sees 995, so the control writes its own value
// before telling the parent; 1000 by -5 gives 995.
TEST(CDecimalSpinCtrl, parentStillReceivesTheStepAfterTheControlHasStepped) {
  SpinWithBuddy<CDecimalSpinCtrl> w;
  w.spin->SetRange(800, 1200, 1, 5, 20);
  EXPECT_EQ(w.spin->Accelerations()[1].increment, 5);
  EXPECT_EQ(w.spin->Accelerations()[2].increment, 20);
  w.spin->SetValue(1000);
  QString shownWhenNotified;
  QObject::connect(w.spin, &SpinButton::deltaPos, [&] { shownWhenNotified = w.buddy->text(); });
  QSignalSpy spy(w.spin, &SpinButton::deltaPos);
  w.spin->Step(-5);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), -5);
  EXPECT_EQ(shownWhenNotified, "995");
}

// The arrows of a shown control, as the user's mouse finds them: up first, then down.
QList<QToolButton*> Arrows(SpinButton& spin) {
  return spin.findChildren<QToolButton*>();
}

// The range runs to 100000 so that six seconds of accelerated steps never reach the clamp, and the
// buddy's final value is exactly the sum of all steps.
TEST(CDecimalSpinCtrl, aClickStepsOnceAndHoldingAnArrowSpeedsUpAsTheHoldGoesOn) {
  SpinWithBuddy<CDecimalSpinCtrl> w;
  w.spin->SetRange(0, 100000, 1, 5, 20);
  w.spin->SetValue(0);
  w.parent.resize(200, 60);
  w.spin->setGeometry(120, 0, 20, 40);
  w.parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.parent));
  QToolButton* up = Arrows(*w.spin).value(0);
  ASSERT_NE(up, nullptr);
  std::vector<int> deltas;
  QObject::connect(w.spin, &SpinButton::deltaPos, [&](int delta) { deltas.push_back(delta); });

  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(deltas, std::vector<int>{1});
  EXPECT_EQ(w.buddy->text(), "1");

  deltas.clear();
  QTest::mousePress(up, Qt::LeftButton);
  // Auto-repeat must not start until after the press has already made its own single step.
  EXPECT_EQ(deltas, std::vector<int>{1}) << "the first step comes on the press";
  // Six seconds passes both the two-second and five-second thresholds, so all three increments
  // appear.
  QTest::qWait(6000);
  QTest::mouseRelease(up, Qt::LeftButton);
  const int afterRelease = static_cast<int>(deltas.size());
  QTest::qWait(200);
  EXPECT_EQ(static_cast<int>(deltas.size()), afterRelease) << "nothing steps after the release";

  // 1 at first, 5 from two seconds on, 20 from five seconds on: in that order, each seen.
  ASSERT_GE(deltas.size(), 10u);
  EXPECT_TRUE(std::is_sorted(deltas.begin(), deltas.end()));
  for (int increment : {1, 5, 20})
    EXPECT_NE(std::find(deltas.begin(), deltas.end(), increment), deltas.end()) << increment;
  EXPECT_EQ(deltas.back(), 20);
  // The deltas were cleared after the click, but the buddy still carries the click's step from 0,
  // hence the sum starts at 1.
  int sum = 1;  // the click's step
  for (int delta : deltas) sum += delta;
  EXPECT_EQ(w.buddy->text(), QString::number(sum));
}

// Hiding or showing the spin control carries its buddy with it, so a form needs to toggle only the
// spin.
TEST(CDecimalSpinCtrl, showsAndHidesWithItsBuddy) {
  SpinWithBuddy<CDecimalSpinCtrl> w;
  w.parent.show();
  w.spin->hide();
  EXPECT_FALSE(w.buddy->isVisible());
  w.spin->show();
  EXPECT_TRUE(w.buddy->isVisible());
}

// SetList takes the items, the starting index and whether the buddy is editable; an editable list
// leaves the buddy writable, otherwise it is read-only.
TEST(CListSpinCtrl, stepsThroughItsTableByValue) {
  SpinWithBuddy<CListSpinCtrl> w;
  std::vector<double> items = {0.5, 1, 2, 5};
  w.spin->SetList(items, 7, false);  // out of range: index 0
  items[3] = 99;                     // the control keeps its own copy
  EXPECT_EQ(w.spin->GetIndex(), 0);
  EXPECT_EQ(w.buddy->text(), "0.5");
  EXPECT_TRUE(w.buddy->isReadOnly());

  // 1.5 is not in the table; stepping finds its place by value, as in StepListIndex.
  w.buddy->setText("1.5");
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "2");
  EXPECT_EQ(w.spin->GetIndex(), 2);
  w.buddy->setText("1.5");
  w.spin->Step(-1);
  EXPECT_EQ(w.buddy->text(), "1");

  // Stepping past either end of the table stays on the end item.
  w.spin->SetIndex(3);
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "5");
  w.spin->SetIndex(0);
  w.spin->Step(-1);
  EXPECT_EQ(w.buddy->text(), "0.5");

  w.spin->SetIndex(4);  // outside the table: nothing changes
  w.spin->SetIndex(-1);
  EXPECT_EQ(w.spin->GetIndex(), 0);

  items[3] = 5;
  w.spin->SetList(items, 1, true);
  EXPECT_FALSE(w.buddy->isReadOnly());
  // Index 1 (value 1) is the item last shown, so one step up gives 2.
  w.buddy->setText("none");  // no number: steps from the item last shown
  w.spin->Step(1);
  EXPECT_EQ(w.buddy->text(), "2");
}

}  // namespace
}  // namespace zemra
