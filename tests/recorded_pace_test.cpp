/*
 * Checks how playback is paced by the recorder's own clock: the stamps give the recorded length of
 * a step, and the slider position turns that length into a wait. The first test feeds whole stamp
 * lists to RecordedStep, while the second builds PacedStep values by hand, so the scaling is
 * checked apart from the stamps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "recording/recorded_pace.h"
#include "tools/recording_writer.h"

namespace {

// Stamps of good frames at the given seconds past 2010-04-02 15:30:00; -1 is a damaged block.
std::vector<BlockStamp> StampsAt(const std::vector<int>& seconds) {
  std::vector<BlockStamp> stamps;
  for (int s : seconds) {
    // A negative second is raised to 0 so that a stamp can still be built; hasPicture alone then
    // marks the block as damaged.
    BlockStamp stamp = TestStampAt(s < 0 ? 0 : s);
    stamp.hasPicture = s >= 0;
    stamps.push_back(stamp);
  }
  return stamps;
}

TEST(RecordedPaceTest, TheStepIsTheRecordingsOwnTimeWithTheFramesOfOneSecondSpreadOverIt) {
  // Five frames in second 0, then one a second, then a gap of five seconds, the clock
  // going back, and a damaged block.
  const std::vector<BlockStamp> stamps = StampsAt({0, 0, 0, 0, 0, 1, 2, 3, 8, 4, -1, 5});
  // Five frames share second 0, so a step from one of them lasts 1000 / 5 = 200 ms. From second 3
  // to 8 the gap of 5 is cut to 2000 ms and reported as skipped. Index 12 is one past the twelve
  // stamps, so that step is unknown.
  struct Case {
    const char* description;
    std::uint32_t from, to;
    bool known;
    int ms;
    std::int64_t skipped;
  } cases[] = {
      {"within a second of five frames", 0, 1, true, 200, 0},
      {"the last of them to the next second", 4, 5, true, 200, 0},
      {"one a second", 5, 6, true, 1000, 0},
      {"a gap of five seconds plays as two", 7, 8, true, 2000, 5},
      {"the clock going back is the shortest step", 8, 9, true, 0, 0},
      {"backwards, the same step the other way round", 6, 5, true, 1000, 0},
      {"backwards within a second", 3, 2, true, 200, 0},
      {"to a damaged block, the stamps cannot tell", 9, 10, false, 0, 0},
      {"past the stamps scanned so far", 11, 12, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const PacedStep step = RecordedStep(stamps, c.from, c.to);
    EXPECT_EQ(step.known, c.known);
    EXPECT_EQ(step.recordedMs, c.ms);
    EXPECT_EQ(step.skippedGapSeconds, c.skipped);
  }
}

TEST(RecordedPaceTest, TheSpeedSliderScalesTheRecordedPaceFromAQuarterToSixteenTimes) {
  struct Case {
    const char* description;
    int position;
    double factor;
    int waitFor1000;
  } cases[] = {
      {"far left", 0, 0.25, 4000},
      {"the design position plays as recorded", 5, 1.0, 1000},
      {"far right", 20, 16.0, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_DOUBLE_EQ(PaceFactor(c.position), c.factor);
    PacedStep step;
    step.known = true;
    step.recordedMs = 1000;
    // The wait is the recorded time divided by the factor: 1000 / 16 = 62.5, which comes out as
    // 63.
    EXPECT_EQ(PacedWaitMs(step, c.position), c.waitFor1000);
  }
  // recordedMs stays 0 here, as for a clock that went back, and the wait must still not fall below
  // the shortest one.
  PacedStep backwardsClock;
  backwardsClock.known = true;
  EXPECT_EQ(PacedWaitMs(backwardsClock, 5), kShortestPacedWaitMs);
  for (int position = 1; position <= 20; ++position) EXPECT_GT(PaceFactor(position), PaceFactor(position - 1));
}

TEST(RecordedPaceTest, TwiceAsFastHalvesTheWaitOrDoublesTheFactorUpToTheFastest) {
  // The fixed interval: 152 ms at 5, then 72, 32, 12 and 2 ms.
  EXPECT_EQ(TwiceAsFastPosition(5, false), 13);
  // Half of 72 ms is 36, and position 17 with its 32 ms is the first at or below that.
  EXPECT_EQ(TwiceAsFastPosition(13, false), 17);
  EXPECT_EQ(TwiceAsFastPosition(17, false), 19);
  EXPECT_EQ(TwiceAsFastPosition(19, false), 20);
  EXPECT_EQ(TwiceAsFastPosition(20, false), 20);
  for (int position = 0; position < 20; ++position) {
    SCOPED_TRACE(position);
    const int faster = TwiceAsFastPosition(position, true);
    EXPECT_GT(faster, position);
    if (faster < 20) {
      // Positions are whole steps, so the factor only comes near doubling; a result of 20 is left
      // out because the scale ends there.
      EXPECT_NEAR(PaceFactor(faster) / PaceFactor(position), 2.0, 0.45);
    }
  }
}

}  // namespace
