#include "StallWatch.h"

#include <algorithm>

namespace zemra::bench {

StallWatch::StallWatch(std::function<void()> tick) : tick_(std::move(tick)) {
  // Precise: a coarse timer may itself fire up to 5 % late, which is not the window's doing.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kPeriodMs);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTick(); });
}

void StallWatch::Start() {
  clock_.start();
  Restart();
  timer_.start();
}

void StallWatch::Restart() {
  lastNs_ = clock_.nsecsElapsed();
  maxGapNs_ = 0;
  ticks_ = 0;
}

void StallWatch::OnTick() {
  const qint64 now = clock_.nsecsElapsed();
  maxGapNs_ = std::max(maxGapNs_, now - lastNs_);
  lastNs_ = now;
  ++ticks_;
  if (tick_) tick_();
}

}  // namespace zemra::bench
