#pragma once

#include <QFrame>
#include <QMargins>

#include "widgets/TemperatureBarLayout.h"

namespace zemra {

// The temperature bar: the live temperature against the measuring range and the analogue
// output span. It keeps nothing but what it was last given to show. The face of its engraved
// texts is the colour of the surface it is drawn on, whatever the palette it is given says.
class CTemperatureBar : public QFrame {
  Q_OBJECT

 public:
  // Room around the bar for what reaches past its ends: the labels straddling the span marks
  // at either end of the scale (at the right the 20mA label may have stepped 18 pixels aside
  // too), and the embossed texts drawn up and left of their place.
  static constexpr QMargins kOverhang{15, 5, 32, 5};

  explicit CTemperatureBar(QWidget* parent = nullptr);

  // Repaints when anything changed.
  void SetInputs(const BarInputs& inputs);
  const BarInputs& Inputs() const { return m_inputs; }

  // Where the bar itself lies in the widget: the contents less the overhang.
  QRect ViewArea() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BarInputs m_inputs;
};

}  // namespace zemra
