/*
 * Builds the trend panel, which has a legend row, a span chooser, a Pause button and a CTrendView
 * under them. Samples go into m_store. Refresh turns the store, the chosen span, m_scale and the
 * pause state into one TrendInputs and hands it to the view, which repaints only when that differs
 * from what it already has. Every public change ends in Refresh, except AddSample while paused.
 */
#include "widgets/CTrendPanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/CTrendView.h"

namespace zemra {
namespace {

// The span choices in minutes. Each combo item carries its number as data, and SpanMsecs
// multiplies that by 60000, so 15 gives 900000 ms.
constexpr int kSpanMinutes[] = {1, 5, 15, 60};

QLabel* LegendLabel(QWidget* parent, const QString& text, const QString& colour) {
  auto* label = new QLabel(
      QStringLiteral("<span style='color:%1'>\u2014</span> %2").arg(colour, text), parent);
  label->setTextFormat(Qt::RichText);
  return label;
}

}  // namespace

CTrendPanel::CTrendPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("trendPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(2);
  auto* bar = new QHBoxLayout;
  bar->addWidget(LegendLabel(this, QStringLiteral("Temperature"), QStringLiteral("#c00000")));
  bar->addWidget(LegendLabel(this, QStringLiteral("Internal"), QStringLiteral("#0050c0")));
  bar->addWidget(LegendLabel(this, QStringLiteral("Alarm level"), QStringLiteral("#e08000")));
  bar->addStretch(1);
  auto* spanCaption = new QLabel(QStringLiteral("&Span:"), this);
  m_span = new QComboBox(this);
  m_span->setObjectName(QStringLiteral("trendSpan"));
  for (int minutes : kSpanMinutes) m_span->addItem(QStringLiteral("%1 min").arg(minutes), minutes);
  // Index 1 makes 5 minutes the starting span; this happens before the signal is connected, so it
  // triggers no Refresh of its own.
  m_span->setCurrentIndex(1);
  spanCaption->setBuddy(m_span);
  bar->addWidget(spanCaption);
  bar->addWidget(m_span);
  m_pause = new QPushButton(QStringLiteral("&Pause"), this);
  m_pause->setObjectName(QStringLiteral("trendPause"));
  m_pause->setCheckable(true);
  m_pause->setAutoDefault(false);
  bar->addWidget(m_pause);
  layout->addLayout(bar);
  m_view = new CTrendView(this);
  m_view->setObjectName(QStringLiteral("trendView"));
  layout->addWidget(m_view, 1);
  // Connected only after m_view exists, since Refresh writes to it; the explicit Refresh below
  // gives the view its first inputs.
  connect(m_span, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(m_pause, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
  Refresh();
}

std::int64_t CTrendPanel::SpanMsecs() const {
  // Widened to 64 bits before multiplying, so the product is computed in std::int64_t.
  return std::int64_t{m_span->currentData().toInt()} * 60'000;
}

void CTrendPanel::AddSample(const TrendSample& sample) {
  m_store.Add(sample);
  // While paused, samples are still stored but the chart is left as it was.
  if (!m_paused) Refresh();
}

void CTrendPanel::Clear() {
  m_store.Clear();
  Refresh();
}

void CTrendPanel::ConvertValues(const std::function<double(double)>& convert) {
  m_store.ConvertValues(convert);
  Refresh();
}

void CTrendPanel::SetScale(const TrendScale& scale) {
  if (scale == m_scale) return;
  m_scale = scale;
  Refresh();
}

void CTrendPanel::SetPaused(bool paused) {
  m_paused = paused;
  // The end time the view last showed becomes the frozen end, so pausing keeps the window in
  // place. It is also taken on resume, but then Refresh ignores it.
  m_pausedEnd = m_view->Inputs().endMsecs;
  m_pause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
  Refresh();
}

void CTrendPanel::Refresh() {
  TrendInputs inputs;
  inputs.spanMsecs = SpanMsecs();
  if (m_paused) {
    inputs.endMsecs = m_pausedEnd;
  } else if (!m_store.Empty()) {
    inputs.endMsecs = m_store.Newest().msecs;
  } else {
    // Nothing kept yet: the empty chart ends now, so its time marks read as today's.
    inputs.endMsecs = QDateTime::currentMSecsSinceEpoch();
  }
  // Only samples inside the window are passed: with end 600000 and span 300000, Since(300000).
  inputs.samples = m_store.Since(inputs.endMsecs - inputs.spanMsecs);
  inputs.low = m_scale.low;
  inputs.high = m_scale.high;
  inputs.internalLow = m_scale.internalLow;
  inputs.internalHigh = m_scale.internalHigh;
  inputs.levels = m_scale.levels;
  inputs.unitText = m_scale.unitText;
  // The view gets the pause state as part of its inputs, so toggling pause alone changes them and
  // causes a repaint.
  inputs.paused = m_paused;
  m_view->SetInputs(inputs);
}

}  // namespace zemra
