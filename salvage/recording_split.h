#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "salvage/found_block.h"

// Puts the blocks found back into recordings: in the order of their recorded time and
// frame number, one recording for each run of rising frame numbers, split where the
// numbers start again or the clock jumps.

// A step of the recorded clock larger than this starts a new recording, even with the
// frame numbers still rising: the recorder was off in between.
inline constexpr std::int64_t kRecordingGapSeconds = 10 * 60;

struct RecordingArrangement {
  // Each recording's blocks, as indexes into the blocks found, in order; at most
  // 65,535 in one.
  std::vector<std::vector<std::uint32_t>> recordings;
  // Blocks dropped because an identical block was kept.
  std::uint32_t duplicatesDropped = 0;
  // Pairs of kept blocks with the same frame number and time but different bytes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sameFrameDifferentBytes;
};

RecordingArrangement ArrangeRecordings(const std::vector<FoundBlock>& found);
