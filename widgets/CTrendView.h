#pragma once

#include <QFrame>

#include "widgets/TrendLayout.h"

namespace zemra {

// The trend chart: draws what it was last given, laid out by LayOutTrend.
class CTrendView : public QFrame {
  Q_OBJECT

 public:
  explicit CTrendView(QWidget* parent = nullptr);

  // Repaints when anything changed.
  void SetInputs(const TrendInputs& inputs);
  const TrendInputs& Inputs() const { return m_inputs; }
  QSize sizeHint() const override { return QSize(560, 180); }
  // Small enough to leave the panel its room on a laptop's screen.
  QSize minimumSizeHint() const override { return QSize(320, 70); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrendInputs m_inputs;
};

}  // namespace zemra
