/*
 * Measures how long the creating thread's event loop goes between ticks of a precise 10 ms timer:
 * the longest gap, when it ended, and the thread's CPU time inside it. Start begins the clock and
 * timer, Restart zeroes the figures at any moment, and each tick updates them before calling the
 * callback.
 */
#include "StallWatch.h"

#include <time.h>

#include <algorithm>

namespace zemra::bench {

namespace {

long long ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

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
  startNs_ = maxGapAtNs_ = lastNs_;
  lastCpuNs_ = ThreadCpuNs();
  maxGapNs_ = 0;
  maxGapCpuNs_ = 0;
  ticks_ = 0;
}

void StallWatch::OnTick() {
  const qint64 now = clock_.nsecsElapsed();
  const long long cpu = ThreadCpuNs();
  // After Restart the first tick measures from Restart itself, so a stall right after it still
  // counts.
  if (now - lastNs_ > maxGapNs_) {
    maxGapNs_ = now - lastNs_;
    maxGapCpuNs_ = cpu - lastCpuNs_;
    maxGapAtNs_ = now;
  }
  lastNs_ = now;
  lastCpuNs_ = cpu;
  ++ticks_;
  if (tick_) tick_();
}

}  // namespace zemra::bench
