/*
 * Checks the summary FactsOf makes of a recording's stamps: which blocks show, the clock steps
 * between them and the spread of those steps. The table covers the numbers for several stamp
 * lists, and a last short list covers the texts and the block a step is filed under.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handover/recording_facts.h"
#include "tools/recording_writer.h"

namespace {

// A stamp that shows, recorded `second` seconds after 2010/04/02 15:30:00.
BlockStamp Good(int second) { return TestStampAt(second); }
// A default-constructed stamp has no picture, which is what makes it count as damaged.
BlockStamp Damaged() { return BlockStamp(); }

// Quartiles are values taken from the sorted steps, never averages: {1, 2} gives 1, 1, 2, and {-6,
// 1, 1, 294} gives -6, 1, 1. With no frames the block numbers are -1 and the seconds 0.
TEST(RecordingFactsTest, TheIntervalsAreMeasuredBetweenFramesThatShow) {
  const struct {
    const char* description;
    std::vector<BlockStamp> stamps;
    std::int64_t first, last;
    std::vector<std::int64_t> steps;  // seconds, in block order
    std::int64_t minimum, lower, median, upper, maximum;
  } cases[] = {
      {"no frames", {}, -1, -1, {}, 0, 0, 0, 0, 0},
      {"one a second", {Good(0), Good(1), Good(2), Good(3)}, 0, 3, {1, 1, 1}, 1, 1, 1, 1, 1},
      {"a damaged block is stepped over, not counted",
       {Damaged(), Good(0), Damaged(), Good(2), Good(3)}, 1, 4, {2, 1}, 1, 1, 1, 2, 2},
      {"the clock going back and jumping",
       {Good(10), Good(11), Good(5), Good(6), Good(300)}, 0, 4, {1, -6, 1, 294}, -6, -6, 1, 1, 294},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const RecordingFacts f = FactsOf(c.stamps);
    EXPECT_EQ(f.blocks, c.stamps.size());
    EXPECT_EQ(f.firstBlock, c.first);
    EXPECT_EQ(f.lastBlock, c.last);
    std::vector<std::int64_t> steps;
    for (const ClockStep& s : f.steps) steps.push_back(s.seconds);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(f.minSeconds, c.minimum);
    EXPECT_EQ(f.lowerQuartileSeconds, c.lower);
    EXPECT_EQ(f.medianSeconds, c.median);
    EXPECT_EQ(f.upperQuartileSeconds, c.upper);
    EXPECT_EQ(f.maxSeconds, c.maximum);
  }
  // Block numbers count damaged blocks too, so the only step, from block 1 to block 2, is filed
  // under 2.
  const RecordingFacts f = FactsOf({Damaged(), Good(0), Good(75)});
  EXPECT_EQ(f.firstRecorded, "2010/04/02 15:30:00");
  EXPECT_EQ(f.lastRecorded, "2010/04/02 15:31:15");
  EXPECT_EQ(f.goodFrames, 2u);
  ASSERT_EQ(f.steps.size(), 1u);
  EXPECT_EQ(f.steps[0].block, 2u) << "a step belongs to its later frame";
}

}  // namespace
