/*
 * Keeps a fixed ring in which m_first marks the oldest slot and m_size the filled count. A logical
 * index i maps to slot (m_first + i) mod capacity, and Since and ConvertValues both walk that
 * mapping.
 */
#include "widgets/TrendStore.h"

#include <algorithm>

namespace zemra {

// A capacity of 0 becomes 1, so the modulo never divides by zero.
TrendStore::TrendStore(std::size_t capacity) : m_ring(std::max<std::size_t>(capacity, 1)) {}

void TrendStore::Add(const TrendSample& sample) {
  if (m_size < m_ring.size()) {
    m_ring[(m_first + m_size) % m_ring.size()] = sample;
    ++m_size;
    return;
  }
  // When full, the oldest sample is overwritten and the start advances: with capacity 3 and first
  // 0, a fourth sample lands in slot 0 and first becomes 1.
  m_ring[m_first] = sample;
  m_first = (m_first + 1) % m_ring.size();
}

void TrendStore::Clear() {
  // Only the indices reset; old samples stay in the ring until they are overwritten.
  m_first = 0;
  m_size = 0;
}

const TrendSample& TrendStore::At(std::size_t i) const {
  return m_ring[(m_first + i) % m_ring.size()];
}

std::vector<TrendSample> TrendStore::Since(std::int64_t fromMsecs) const {
  // Samples arrive in time order, so those in the span are the newest ones.
  std::size_t first = m_size;
  while (first > 0 && At(first - 1).msecs >= fromMsecs) --first;
  std::vector<TrendSample> samples;
  samples.reserve(m_size - first);
  for (std::size_t i = first; i < m_size; ++i) samples.push_back(At(i));
  return samples;
}

void TrendStore::ConvertValues(const std::function<double(double)>& convert) {
  for (std::size_t i = 0; i < m_size; ++i) {
    TrendSample& sample = m_ring[(m_first + i) % m_ring.size()];
    sample.temperature = convert(sample.temperature);
    sample.internal = convert(sample.internal);
  }
}

}  // namespace zemra
