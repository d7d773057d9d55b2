#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace zemra::bench {

// A 10 ms timer on the thread it is made on (the window's) and the longest gap between two of
// its ticks: how long that thread's event loop was kept from its timers. `tick` runs after each
// tick has been measured.
class StallWatch final : public QObject {
 public:
  static constexpr int kPeriodMs = 10;

  explicit StallWatch(std::function<void()> tick);
  void Start();
  // Measures afresh from now.
  void Restart();
  double MaxGapMs() const { return static_cast<double>(maxGapNs_) / 1e6; }
  // The CPU time the thread itself used within that longest gap: near the gap, the window was
  // busy; near nothing, it was waiting or the machine did not run it.
  double MaxGapCpuMs() const { return static_cast<double>(maxGapCpuNs_) / 1e6; }
  long long Ticks() const { return ticks_; }
  // When the longest gap ended, in milliseconds since the measuring began.
  double MaxGapAtMs() const { return static_cast<double>(maxGapAtNs_ - startNs_) / 1e6; }

 private:
  void OnTick();

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 maxGapNs_ = 0;
  qint64 startNs_ = 0;
  qint64 maxGapAtNs_ = 0;
  long long lastCpuNs_ = 0;
  long long maxGapCpuNs_ = 0;
  long long ticks_ = 0;
  std::function<void()> tick_;
};

}  // namespace zemra::bench
