#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zemra {

// One poll as the trend keeps it: when it came (milliseconds since the epoch) and the two
// temperatures, in the display unit of the time.
struct TrendSample {
  std::int64_t msecs = 0;
  double temperature = 0.0;
  double internal = 0.0;
  bool startsLine = false;  // no reading came between the one before and this one

  bool operator==(const TrendSample&) const = default;
};

// The trend's samples in a ring of fixed capacity: once full, each new sample replaces the
// oldest, so the memory the trend holds never grows with the time the window runs.
class TrendStore {
 public:
  // The longest span shown (60 minutes) at the window's poll period (2 s) needs 1800 samples;
  // the rest is room for polls that come faster than their period.
  static constexpr std::size_t kDefaultCapacity = 4096;

  explicit TrendStore(std::size_t capacity = kDefaultCapacity);

  void Add(const TrendSample& sample);
  void Clear();
  std::size_t Size() const { return m_size; }
  std::size_t Capacity() const { return m_ring.size(); }
  bool Empty() const { return m_size == 0; }
  // The i-th sample held, 0 the oldest.
  const TrendSample& At(std::size_t i) const;
  const TrendSample& Newest() const { return At(m_size - 1); }
  // The samples from `fromMsecs` on, oldest first.
  std::vector<TrendSample> Since(std::int64_t fromMsecs) const;
  // Applies `convert` to both temperatures of every sample held (a change of display unit).
  void ConvertValues(const std::function<double(double)>& convert);

 private:
  std::vector<TrendSample> m_ring;
  std::size_t m_first = 0;  // index of the oldest sample
  std::size_t m_size = 0;
};

}  // namespace zemra
