// The panel's limits: the ranges its spin controls step in, which are always ones a write
// accepts, and the mark on a field whose value lies outside them (a value read from a unit or a
// file, or typed), so the user sees it before a write refuses it.
#include <QLineEdit>

#include "link/Scans.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/PanelFields.h"
#include "ui/PanelUnits.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/SpinStepping.h"

namespace zemra {
namespace {

constexpr int kAccel2 = 5, kAccel3 = 20;

const QString kOutOfRangeStyle = QStringLiteral("QLineEdit { background-color: #ffd6d6; }");

}  // namespace

void CQorvelControllerDlg::SetSpinRange(int id, double minimum, double maximum, double step) {
  if (auto* spin = Control<CDecimalSpinCtrl>(id)) {
    spin->SetRange(minimum, maximum, step, kAccel2, kAccel3);
    ShowFieldValidity(id);
  }
}

void CQorvelControllerDlg::SetRangeLimits() {
  SetSpinRange(ctl::kAlarm1LevelSpin, m_limitLow, m_limitHigh, 1);
  SetSpinRange(ctl::kAlarm2LevelSpin, m_limitLow, m_limitHigh, 1);
  SetSpinRange(ctl::kOutputMaximumSpin, m_limitLow + m_minOutputSpan, m_limitHigh, 1);
  SetSpinRange(ctl::kOutputMinimumSpin, m_limitLow, m_limitHigh - m_minOutputSpan, 1);
  SetSpinRange(ctl::kThresholdSpin, m_limitLow, m_limitHigh, 1);
  SetSpinRange(ctl::kCalibrationSpin, 800, 1200, 1);
}

void CQorvelControllerDlg::SetOutputSpanLimits() {
  const TemperatureLimits limits{m_limitLow, m_limitHigh, m_members.units};
  const ValueRange maximum =
      OutputMaximumRange(limits, m_minOutputSpan, SpinValue(ctl::kOutputMinimumSpin));
  const ValueRange minimum =
      OutputMinimumRange(limits, m_minOutputSpan, SpinValue(ctl::kOutputMaximumSpin));
  SetSpinRange(ctl::kOutputMaximumSpin, maximum.minimum, maximum.maximum, 1);
  SetSpinRange(ctl::kOutputMinimumSpin, minimum.minimum, minimum.maximum, 1);
}

void CQorvelControllerDlg::ConvertLimits(std::int32_t from, std::int32_t to) {
  const TemperatureLimits converted = LimitsInUnits({m_limitLow, m_limitHigh, from}, to);
  m_limitLow = converted.low;
  m_limitHigh = converted.high;
  m_minOutputSpan = MinimumOutputSpan(converted.units);
}

void CQorvelControllerDlg::ShowFieldValidity(int spinId) {
  auto* spin = Control<CDecimalSpinCtrl>(spinId);
  QLineEdit* edit = spin ? spin->Buddy() : nullptr;
  if (!edit) return;
  const std::optional<double> value = ScanDouble(ToLatin1(edit->text()));
  const ValueRange range{spin->Minimum(), spin->Maximum()};
  // Text that is no number is the save's to refuse; the mark is for numbers out of range.
  const bool outOfRange = FieldInUse(*spin, *edit) && value && !range.Holds(*value);
  if (edit->property("outOfRange").toBool() == outOfRange) return;
  edit->setProperty("outOfRange", outOfRange);
  edit->setStyleSheet(outOfRange ? kOutOfRangeStyle : QString());
  const int decimals = spin->Decimals();
  edit->setToolTip(outOfRange
                       ? QStringLiteral("Outside %1 to %2")
                             .arg(QString::fromStdString(FormatFixed(range.minimum, decimals)),
                                  QString::fromStdString(FormatFixed(range.maximum, decimals)))
                       : QString());
}

void CQorvelControllerDlg::ShowAllFieldValidity() {
  for (int id : kPanelDecimalSpins) ShowFieldValidity(id);
}

}  // namespace zemra
