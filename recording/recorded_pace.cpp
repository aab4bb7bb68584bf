#include "recording/recorded_pace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSliderMaximum = 20;
constexpr int kDesignPosition = 5;
// How far either way the frames of one second are counted; a clock stuck on one second
// for longer plays them this close together instead of scanning the whole run each frame.
constexpr std::uint32_t kMostFramesASecond = 64;

std::int64_t SecondsOf(const std::vector<BlockStamp>& stamps, std::uint32_t block) {
  if (block >= stamps.size() || !stamps[block].hasPicture) return -1;
  return StampSeconds(stamps[block]);
}

// The block's recorded time in milliseconds: its second, and its place among the frames
// stamped with the same second.
std::int64_t RecordedMs(const std::vector<BlockStamp>& stamps, std::uint32_t block, std::int64_t seconds) {
  std::uint32_t before = 0;
  while (before < kMostFramesASecond && block > before && SecondsOf(stamps, block - before - 1) == seconds) ++before;
  std::uint32_t after = 0;
  while (after < kMostFramesASecond && SecondsOf(stamps, block + after + 1) == seconds) ++after;
  const std::int64_t inSecond = before + after + 1;
  return seconds * 1000 + static_cast<std::int64_t>(before) * 1000 / inSecond;
}

int FixedWaitMs(int position) { return (kSliderMaximum - position) * 10 + 2; }

}  // namespace

PacedStep RecordedStep(const std::vector<BlockStamp>& stamps, std::uint32_t from, std::uint32_t to) {
  const std::int64_t fromSeconds = SecondsOf(stamps, from);
  const std::int64_t toSeconds = SecondsOf(stamps, to);
  PacedStep step;
  if (fromSeconds < 0 || toSeconds < 0) return step;
  step.known = true;
  const std::uint32_t earlier = std::min(from, to);
  const std::uint32_t later = std::max(from, to);
  const std::int64_t ms = RecordedMs(stamps, later, later == from ? fromSeconds : toSeconds) -
                          RecordedMs(stamps, earlier, earlier == from ? fromSeconds : toSeconds);
  if (ms <= 0) return step;
  if (ms > kLongestPacedGapMs) {
    step.recordedMs = kLongestPacedGapMs;
    step.skippedGapSeconds = (ms + 500) / 1000;
  } else {
    step.recordedMs = static_cast<int>(ms);
  }
  return step;
}

double PaceFactor(int position) {
  position = std::clamp(position, 0, kSliderMaximum);
  // Two doublings from the far left to the design position, four from there to the right.
  const double doublings = position <= kDesignPosition
                               ? -2.0 + 2.0 * position / kDesignPosition
                               : 4.0 * (position - kDesignPosition) / (kSliderMaximum - kDesignPosition);
  return std::exp2(doublings);
}

int PacedWaitMs(const PacedStep& step, int position) {
  const double wait = step.recordedMs / PaceFactor(position);
  return std::max(kShortestPacedWaitMs, static_cast<int>(std::lround(wait)));
}

int TwiceAsFastPosition(int position, bool recordedPace) {
  position = std::clamp(position, 0, kSliderMaximum);
  for (int next = position + 1; next <= kSliderMaximum; ++next) {
    const bool twice = recordedPace ? PaceFactor(next) >= 1.9 * PaceFactor(position)
                                    : FixedWaitMs(next) * 2 <= FixedWaitMs(position) + 10;
    if (twice) return next;
  }
  return kSliderMaximum;
}
