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
  QSize sizeHint() const override { return QSize(560, 200); }
  QSize minimumSizeHint() const override { return QSize(320, 170); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrendInputs m_inputs;
};

}  // namespace zemra
