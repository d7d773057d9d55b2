#pragma once

#include <QFrame>
#include <QMargins>

#include "widgets/InternalGaugeLayout.h"

namespace zemra {

// The internal-temperature gauge: a column in four colour zones beside its scale. It keeps
// nothing but what it was last given to show.
class CInternalGauge : public QFrame {
  Q_OBJECT

 public:
  // Room around the gauge for the embossed labels drawn up and left of their place and for a
  // value text wider than its place at the right.
  static constexpr QMargins kOverhang{2, 2, 4, 2};

  explicit CInternalGauge(QWidget* parent = nullptr);

  // Repaints when anything changed.
  void SetInputs(const GaugeInputs& inputs);
  const GaugeInputs& Inputs() const { return m_inputs; }

  // Where the gauge itself lies in the widget: the contents less the overhang.
  QRect ViewArea() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GaugeInputs m_inputs;
};

}  // namespace zemra
