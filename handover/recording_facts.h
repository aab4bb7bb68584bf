#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/header_scan.h"

// What the header scan says about a whole recording, as the examination report gives it.

// The step of the recorded clock from one good frame to the next good frame.
struct ClockStep {
  std::uint32_t block = 0;  // the later frame's block
  std::int64_t seconds = 0;  // negative when the clock went back
};

struct RecordingFacts {
  std::uint32_t blocks = 0;
  std::uint32_t goodFrames = 0;  // frames that show
  // The first and last good frames in file order (-1: none), and their recorded times.
  std::int64_t firstBlock = -1;
  std::int64_t lastBlock = -1;
  std::string firstRecorded;
  std::string lastRecorded;
  // The median step between neighbouring good frames' recorded times, in seconds, and
  // the spread of the steps: the smallest, the quartiles and the largest.
  std::int64_t medianSeconds = 0;
  std::int64_t minSeconds = 0;
  std::int64_t lowerQuartileSeconds = 0;
  std::int64_t upperQuartileSeconds = 0;
  std::int64_t maxSeconds = 0;
  std::vector<ClockStep> steps;
};

// The facts of a recording whose blocks carry `stamps`.
RecordingFacts FactsOf(const std::vector<BlockStamp>& stamps);

// "2010/04/02 15:30:12" of a stamp.
std::string RecordedText(const BlockStamp& stamp);
