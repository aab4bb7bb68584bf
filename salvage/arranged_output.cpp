/*
 * Passes arranged blocks on to the output while summing up each recording for the report. Calls
 * come as start, then beginRecording, addBlock for each block and endRecording; the summary being
 * filled is the last in the list. Pairs of differing blocks go separately to a scratch file.
 */
#include "salvage/arranged_output.h"

ArrangedOutput::ArrangedOutput(RecoveryOutput& output, const std::atomic<bool>& stop,
                               const std::function<void(const RecoveryProgress&)>& progress, std::uint64_t framesFound)
    : m_output(output), m_stop(stop), m_progress(progress), m_framesFound(framesFound) {}

bool ArrangedOutput::start(std::uint64_t blocks, std::uint64_t duplicatesDropped) {
  m_blocks = blocks;
  m_duplicatesDropped = duplicatesDropped;
  return true;
}

bool ArrangedOutput::beginRecording() {
  if (!m_output.beginRecording()) return false;
  m_recordings.emplace_back();
  m_recordings.back().name = m_output.recordingName(m_output.recordings() - 1);
  return true;
}

bool ArrangedOutput::addBlock(const FoundBlock& block) {
  if (!m_output.addBlock(block, m_stop)) return false;
  RecordingSummary& recording = m_recordings.back();
  if (recording.blocks++ == 0) {
    recording.firstFrame = block.stamp.frameNumber;
    recording.firstTime = FrameTimeText(block);
  }
  m_last = block;
  ++m_written;
  // Reports at every 64th block and at the final one: 150 blocks report at 64, 128 and 150.
  if (m_progress && (m_written % 64 == 0 || m_written == m_blocks)) {
    m_progress({RecoveryPhase::Writing, m_written, m_blocks, m_framesFound});
  }
  return true;
}

bool ArrangedOutput::endRecording() {
  RecordingSummary& recording = m_recordings.back();
  // Relies on addBlock having run for this recording, as m_last holds the latest block of them
  // all.
  recording.lastFrame = m_last.stamp.frameNumber;
  recording.lastTime = FrameTimeText(m_last);
  return m_output.endRecording();
}

bool ArrangedOutput::sameFrameDifferentBytes(const FoundBlock& first, const FoundBlock& second) {
  // Created at the first pair, so a run without pairs opens no scratch file.
  if (!m_pairLines.isOpen()) {
    const std::string heading = SameFramePairsHeading();
    if (!m_pairLines.create(m_output.scratchNear()) || !m_pairLines.append(heading.data(), heading.size())) {
      return false;
    }
  }
  const std::string line = SameFramePairLine(first, second);
  return m_pairLines.append(line.data(), line.size());
}
