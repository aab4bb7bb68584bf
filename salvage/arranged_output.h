#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "salvage/recording_split.h"
#include "salvage/recovery_progress.h"
#include "salvage/recovery_output.h"
#include "salvage/recovery_report.h"
#include "salvage/scratch_file.h"

// Writes the recordings as they are arranged, block by block, into the output, and
// keeps what the report says of them: a line for each recording, and the pairs of
// blocks with the same frame and different bytes in a scratch file of their own, for
// there may be as many as there are blocks.
class ArrangedOutput : public ArrangedRecordings {
 public:
  ArrangedOutput(RecoveryOutput& output, const std::atomic<bool>& stop,
                 const std::function<void(const RecoveryProgress&)>& progress, std::uint64_t framesFound);

  bool start(std::uint64_t blocks, std::uint64_t duplicatesDropped) override;
  bool beginRecording() override;
  bool addBlock(const FoundBlock& block) override;
  bool endRecording() override;
  bool sameFrameDifferentBytes(const FoundBlock& first, const FoundBlock& second) override;

  std::uint64_t blocks() const { return m_blocks; }
  std::uint64_t duplicatesDropped() const { return m_duplicatesDropped; }
  const std::vector<RecordingSummary>& recordings() const { return m_recordings; }
  // The report's lines of the same frame with different bytes, its heading first; empty
  // when there are none.
  ScratchFile& pairLines() { return m_pairLines; }

 private:
  RecoveryOutput& m_output;
  const std::atomic<bool>& m_stop;
  const std::function<void(const RecoveryProgress&)>& m_progress;
  std::uint64_t m_framesFound;
  std::uint64_t m_blocks = 0;
  std::uint64_t m_duplicatesDropped = 0;
  std::uint64_t m_written = 0;
  std::vector<RecordingSummary> m_recordings;
  FoundBlock m_last;
  ScratchFile m_pairLines;
};
