#pragma once

#include <QLineEdit>

#include "widgets/ControlIds.h"
#include "widgets/SpinButton.h"

namespace zemra {

// The panel's decimal spin controls; the value of each is its buddy's text.
inline constexpr int kPanelDecimalSpins[] = {
    ctl::kEmissivitySpin,    ctl::kAlarm1LevelSpin,   ctl::kAlarm2LevelSpin,
    ctl::kThresholdSpin,     ctl::kDelayOnSpin,       ctl::kDelayOffSpin,
    ctl::kOutputMaximumSpin, ctl::kOutputMinimumSpin, ctl::kCalibrationSpin};

// A field that the current modes use: shown, editable, and not disabled by the panel's rules (an
// alarm without a level, an emissivity on the analogue input). A field disabled only with its
// whole group, while a read or a write runs, still counts. The others keep their text unchecked.
inline bool FieldInUse(const SpinButton& spin, const QLineEdit& edit) {
  return !spin.isHidden() && !spin.testAttribute(Qt::WA_ForceDisabled) &&
         !edit.testAttribute(Qt::WA_ForceDisabled) && !edit.isReadOnly();
}

}  // namespace zemra
