#pragma once

#include <cstdint>
#include <vector>

#include "recording/header_scan.h"

// Playing at the pace the recorder recorded: the wait between two neighbouring frames is
// the recording's own time between them. The clock counts whole seconds, so the frames
// stamped with one second are taken as spread evenly over it (five frames in a second
// are 200 ms apart).

// The longest stretch of recording one wait plays: a longer gap plays as this long.
inline constexpr int kLongestPacedGapMs = 2000;
// The wait for a step the clock took backwards, and the least wait of any step.
inline constexpr int kShortestPacedWaitMs = 2;

// The recording's time from one shown frame to the next one played.
struct PacedStep {
  // False where the stamps cannot tell (not scanned yet, a damaged header, a time out of
  // range): the step then waits as the speed slider says.
  bool known = false;
  // The recorded time between the two frames, bounded to kLongestPacedGapMs; 0 where the
  // clock went backwards on the way.
  int recordedMs = 0;
  // Whole seconds of a gap longer than the bound, which the wait shortens; 0 otherwise.
  std::int64_t skippedGapSeconds = 0;
};

// The step from block `from` to its neighbour `to` (either way round: playing backwards,
// the recording's time from `to` to `from`), read from the scanned `stamps`.
PacedStep RecordedStep(const std::vector<BlockStamp>& stamps, std::uint32_t from, std::uint32_t to);

// How much faster than recorded the speed slider at `position` plays: ×¼ at the far left,
// ×1 at the design position 5, ×16 at the far right (20), by equal factors between.
double PaceFactor(int position);

// The wait for `step` at the slider's `position`, never below kShortestPacedWaitMs.
int PacedWaitMs(const PacedStep& step, int position);

// The speed slider's position that plays about twice as fast as `position` (half the
// wait in the fixed-interval mode, twice the factor at the recorded pace); the fastest
// stays the fastest.
int TwiceAsFastPosition(int position, bool recordedPace);
