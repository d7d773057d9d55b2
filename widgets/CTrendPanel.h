#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "widgets/TrendLayout.h"
#include "widgets/TrendStore.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zemra {

class CTrendView;

// The scale of the trend: the axes' ranges, the levels drawn across and the display unit.
struct TrendScale {
  double low = 0.0, high = 500.0;
  double internalLow = 0.0, internalHigh = 125.0;
  std::vector<TrendLevel> levels;
  std::string unitText;  // Latin-1 bytes

  bool operator==(const TrendScale&) const = default;
};

// The live trend: the chart, the span it shows (1, 5, 15 or 60 minutes) and pause. It keeps the
// samples in a ring of fixed capacity. Paused, the chart stays as it is while samples go on
// being kept; resumed, it shows the newest again.
class CTrendPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CTrendPanel(QWidget* parent = nullptr);

  void AddSample(const TrendSample& sample);
  void Clear();
  void ConvertValues(const std::function<double(double)>& convert);
  void SetScale(const TrendScale& scale);

  const TrendStore& Store() const { return m_store; }
  const TrendScale& Scale() const { return m_scale; }
  CTrendView& View() const { return *m_view; }
  bool IsPaused() const { return m_paused; }
  std::int64_t SpanMsecs() const;

 private:
  void SetPaused(bool paused);
  void Refresh();

  TrendStore m_store;
  TrendScale m_scale;
  bool m_paused = false;
  std::int64_t m_pausedEnd = 0;
  CTrendView* m_view = nullptr;
  QComboBox* m_span = nullptr;
  QPushButton* m_pause = nullptr;
};

}  // namespace zemra
