#pragma once

#include <cstdint>
#include <vector>

#include "recording/header_scan.h"

// What the header scan has found of the open recording so far: the one place the
// slider's marks and hover text, Go to time and the export read it from.
class ScanResults {
 public:
  // Forgets everything and expects a recording of `blockCount` blocks (0: none).
  void reset(std::uint32_t blockCount);
  // Stamps of the blocks from `first` on, and the marks of everything scanned so far. A
  // stretch that does not continue the last one is not this scan's and is dropped.
  void add(std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks);

  std::uint32_t blockCount() const { return m_blockCount; }
  // The stamps from block 0 on, as far as the scan has got.
  const std::vector<BlockStamp>& stamps() const { return m_stamps; }
  const std::vector<MarkRun>& marks() const { return m_marks; }
  // Counts the changes, so a view can tell whether what it drew is still current.
  std::uint64_t version() const { return m_version; }

 private:
  std::uint32_t m_blockCount = 0;
  std::vector<BlockStamp> m_stamps;
  std::vector<MarkRun> m_marks;
  std::uint64_t m_version = 0;
};
