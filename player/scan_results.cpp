#include "player/scan_results.h"

void ScanResults::reset(std::uint32_t blockCount) {
  m_blockCount = blockCount;
  m_stamps.clear();
  m_stamps.shrink_to_fit();
  m_marks.clear();
  ++m_version;
}

void ScanResults::add(std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks) {
  // Stretches arrive in order; one that does not continue the last is not this scan's.
  if (first != m_stamps.size() || m_stamps.size() + stamps.size() > m_blockCount) return;
  m_stamps.insert(m_stamps.end(), stamps.begin(), stamps.end());
  m_marks = std::move(marks);
  ++m_version;
}
