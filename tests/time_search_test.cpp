/*
 * Checks the search that leads from a recorded time to the frames that reached it, first over a
 * complete list of block stamps, then over a list known only up to some block, with the remaining
 * headers fetched through a reader. Stamps are built from offsets in seconds, so a falling offset
 * stands for a clock put back. The complete search is held against written-out results and then
 * serves as the reference for the partial one. A counting reader shows how many headers the
 * partial search touched, and the length of the known list shows whether it kept them.
 */
#include "recording/time_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tools/recording_writer.h"

namespace {

// A good block recorded `offset` seconds after 2010/04/02 15:30:12.
BlockStamp At(long offset) {
  RecordingSpec spec;
  spec.clockShiftFrom = {{0, offset}};
  BlockStamp stamp;
  // The assignment fills the header part of the stamp and nothing else, so the picture flag has to
  // be set separately.
  static_cast<FrameHeader&>(stamp) = TestFrameHeader(spec, 0, 1000);
  stamp.hasPicture = true;
  return stamp;
}
// A damaged block whose header bytes still carry that time.
BlockStamp DamagedAt(long offset) {
  // The time stays as it was, so a search that went by the time alone would match this block.
  BlockStamp stamp = At(offset);
  stamp.hasPicture = false;
  return stamp;
}
// A good block whose month field is 0, so its time cannot be compared.
BlockStamp Untimed() {
  BlockStamp stamp = At(0);
  stamp.month = 0;
  return stamp;
}
// Searched times take the same conversion as the stamps, so both are on one scale.
std::int64_t Seconds(long offset) { return StampSeconds(At(offset)); }

// One second a frame from the start, the clock put back by `back` seconds from block
// `from` on, blocks `damagedFrom` to `damagedTo` damaged.
std::vector<BlockStamp> Steady(std::uint32_t count, std::uint32_t from = 0, long back = 0,
                               std::uint32_t damagedFrom = 1, std::uint32_t damagedTo = 0) {
  std::vector<BlockStamp> stamps;
  stamps.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // A `from` of 0 means that the clock is never put back. The default damaged range, 1 to 0, is
    // empty.
    const long offset = static_cast<long>(i) - (from != 0 && i >= from ? back : 0);
    stamps.push_back(i >= damagedFrom && i <= damagedTo ? DamagedAt(offset) : At(offset));
  }
  return stamps;
}

// Blocks are numbered in list order from 0: Times({0, 10, 20}) gives block 2 the time 15:30:32.
std::vector<BlockStamp> Times(std::initializer_list<long> offsets) {
  std::vector<BlockStamp> stamps;
  for (long o : offsets) stamps.push_back(At(o));
  return stamps;
}

std::string PlaceName(TimePlace place) {
  switch (place) {
    case TimePlace::Found: return "found";
    case TimePlace::BeforeFirst: return "before first";
    case TimePlace::AfterLast: return "after last";
    case TimePlace::NoRecordedTime: return "no recorded time";
  }
  return "?";
}

// The asserts on has_value() come before the blocks are compared, so an empty optional is never
// dereferenced. everyHeaderRead is not compared, since a search that read few headers may still
// find the same frames.
void ExpectSame(const TimeSearch& got, const TimeSearch& want) {
  EXPECT_EQ(PlaceName(got.place), PlaceName(want.place));
  EXPECT_EQ(got.occurrences, want.occurrences);
  ASSERT_EQ(got.first.has_value(), want.first.has_value());
  ASSERT_EQ(got.last.has_value(), want.last.has_value());
  if (got.first) {
    EXPECT_EQ(got.first->block, want.first->block);
  }
  if (got.last) {
    EXPECT_EQ(got.last->block, want.last->block);
  }
}

TEST(TimeSearch, FindsTheFramesATimeLeadsTo) {
  struct Case {
    const char* description;
    std::vector<BlockStamp> stamps;
    long searched;
    TimePlace place;
    std::vector<std::uint32_t> occurrences;
    // The frames shown by the first Go and by the ones after it with the same time.
    std::vector<std::uint32_t> shown;
  };
  // Becomes damaged -10, good 0, damaged 15, good 20, good 30. A search for 15 must pass block 2,
  // whose bytes say exactly 15, and stop at block 3.
  std::vector<BlockStamp> damaged = Times({0, 10, 20, 30});
  damaged.insert(damaged.begin(), DamagedAt(-10));
  damaged[2] = DamagedAt(15);
  std::vector<BlockStamp> damagedLast = Times({0, 10});
  damagedLast.push_back(DamagedAt(99));
  // The order is 0, 3, damaged 1, 3. Searching 2, block 1 is an occurrence because 0 lies before
  // it. Were the damaged 1 taken as the previous frame, block 3 would wrongly become a second one.
  std::vector<BlockStamp> damagedBetween = Times({0, 3, 3});
  damagedBetween.insert(damagedBetween.begin() + 2, DamagedAt(1));
  std::vector<BlockStamp> untimedBetween = Times({0, 3, 3});
  untimedBetween.insert(untimedBetween.begin() + 2, Untimed());
  const std::vector<BlockStamp> allDamaged = {DamagedAt(0), DamagedAt(1), Untimed()};
  // Block 49999 holds offset 49999, block 50000 falls back to 30000, and the last block, 65534,
  // holds 45534. Offset 35000 therefore comes at block 35000 and again at 55000, while 49999 is
  // reached once.
  const std::vector<BlockStamp> largest = Steady(65535, 50000, 20000);
  // An occurrence is a frame at or after the searched time whose previous usable frame lies before
  // it, or the first usable frame if that is already late enough. The place is told by the first
  // frame's time: 3 in {10, 11, 2, 3} is before the first, yet block 3 is still listed.
  const Case cases[] = {
      {"exact hit", Times({0, 1, 2, 3, 4}), 2, TimePlace::Found, {2}, {2, 2}},
      {"between two frames: the later one", Times({0, 10, 20}), 15, TimePlace::Found, {2}, {2}},
      {"the first frame's own time", Times({5, 6}), 5, TimePlace::Found, {0}, {0}},
      {"before the first frame", Times({0, 10, 20}), -5, TimePlace::BeforeFirst, {0}, {0, 0}},
      {"after the last frame: the last stands in", Times({0, 10, 20}), 25, TimePlace::AfterLast, {}, {2, 2}},
      {"damaged blocks never match, even with the time in their bytes", damaged, 15, TimePlace::Found, {3}, {3}},
      {"a damaged block before the first good one", damaged, -10, TimePlace::BeforeFirst, {1}, {1}},
      {"after the last: the last good frame, not a damaged one", damagedLast, 50, TimePlace::AfterLast, {}, {1}},
      {"the previous frame is the previous good one", damagedBetween, 2, TimePlace::Found, {1}, {1}},
      {"a frame whose time cannot be read is passed over", untimedBetween, 2, TimePlace::Found, {1}, {1}},
      {"clock back: two occurrences, then the first again",
       Times({0, 1, 2, 3, 1, 2, 3, 4}),
       2,
       TimePlace::Found,
       {2, 5},
       {2, 5, 2}},
      {"clock back twice: three occurrences",
       Times({0, 1, 2, 3, 1, 2, 3, 0, 1, 2, 3}),
       2,
       TimePlace::Found,
       {2, 5, 9},
       {2, 5, 9, 2}},
      {"clock back to a time still after: no second occurrence",
       Times({0, 5, 10, 7, 8, 12}),
       6,
       TimePlace::Found,
       {2},
       {2}},
      {"clock back past the time: the first frame and a later one",
       Times({10, 11, 2, 3}),
       3,
       TimePlace::BeforeFirst,
       {0, 3},
       {0, 3}},
      {"after every time but the last frame's is lower", Times({0, 50, 10}), 60, TimePlace::AfterLast, {}, {2}},
      {"no frame has a time", allDamaged, 0, TimePlace::NoRecordedTime, {}, {}},
      {"an empty recording", {}, 0, TimePlace::NoRecordedTime, {}, {}},
      {"65,535 stamps: a time before the clock went back and again after",
       largest,
       35000,
       TimePlace::Found,
       {35000, 55000},
       {35000, 55000, 35000}},
      {"65,535 stamps: a time only before it went back", largest, 49999, TimePlace::Found, {49999}, {49999}},
      {"65,535 stamps: after every time", largest, 50000, TimePlace::AfterLast, {}, {65534}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const TimeSearch s = SearchRecordedTime(c.stamps, Seconds(c.searched));
    EXPECT_EQ(PlaceName(s.place), PlaceName(c.place));
    EXPECT_EQ(s.occurrences, c.occurrences);
    // Repeats go round the occurrences: with {2, 5}, repeats 0, 1 and 2 show 2, 5 and 2. With no
    // occurrence after the last time, each repeat shows the last usable frame.
    for (std::uint32_t repeat = 0; repeat < c.shown.size(); ++repeat) {
      EXPECT_EQ(ShownBlock(s, repeat), std::optional<std::uint32_t>(c.shown[repeat])) << "Go number " << repeat + 1;
    }
    // An empty `shown` gives the loop above nothing to check, so the missing block is asked for
    // here.
    if (c.shown.empty()) {
      EXPECT_FALSE(ShownBlock(s, 0));
    }
  }
}

// First and last go by position and not by time: the usable offsets are 7, 8 and 3 in blocks 1 to
// 3, so the last frame is the one at 3, although 8 is the latest time.
TEST(TimeSearch, TellsTheFirstAndLastRecordedFrames) {
  std::vector<BlockStamp> stamps = Times({7, 8, 3});
  stamps.insert(stamps.begin(), DamagedAt(0));
  stamps.push_back(Untimed());
  const TimeSearch s = SearchRecordedTime(stamps, Seconds(0));
  ASSERT_TRUE(s.first && s.last);
  EXPECT_EQ(s.first->block, 1u);
  EXPECT_EQ(StampText(&s.first->stamp), "2010/04/02 15:30:19");
  EXPECT_EQ(s.last->block, 3u);
  EXPECT_EQ(StampText(&s.last->stamp), "2010/04/02 15:30:15");
}

TEST(TimeSearch, RecordedSecondsCountAsTheHeadersDo) {
  BlockStamp stamp = At(0);
  EXPECT_EQ(RecordedSeconds(2010, 4, 2, 15, 30, 12), StampSeconds(stamp));
  // The start of 2000 counts as 0, a valid result, which is why a date or time outside the range
  // gives -1.
  EXPECT_EQ(RecordedSeconds(2000, 1, 1, 0, 0, 0), 0);
  // The year byte counts from 2000, so 255 is 2255, the last year a header can hold; 2256 is
  // refused below.
  stamp.year = 255;
  stamp.month = 12;
  stamp.day = 31;
  EXPECT_EQ(RecordedSeconds(2255, 12, 31, 15, 30, 12), StampSeconds(stamp));
  EXPECT_EQ(RecordedSeconds(1999, 12, 31, 23, 59, 59), -1);
  EXPECT_EQ(RecordedSeconds(2256, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(RecordedSeconds(2010, 13, 1, 0, 0, 0), -1);
  EXPECT_EQ(RecordedSeconds(2010, 1, 1, 24, 0, 0), -1);
}

// Reads stamps from a list standing for the file, counting the reads; blocks from
// `cutAt` on cannot be read.
struct ListReader;
// The most times any one header was read.
std::uint32_t MostReadsOfOneBlock(const ListReader& list);

struct ListReader {
  const std::vector<BlockStamp>* file;
  // The default lies beyond each block number used here, so the list's own length ends the
  // reading.
  std::uint32_t cutAt = 0xFFFFFFFF;
  std::uint32_t reads = 0;
  std::map<std::uint32_t, std::uint32_t> readsOf = {};  // by block
  StampReader reader() {
    // The reader keeps a pointer to this object, which must stay in place for as long as the
    // reader is used.
    return [this](std::uint32_t block) -> std::optional<BlockStamp> {
      // Counted ahead of the range check, so failed reads count as well.
      ++reads;
      ++readsOf[block];
      if (block >= cutAt || block >= file->size()) return std::nullopt;
      return (*file)[block];
    };
  }
};

std::uint32_t MostReadsOfOneBlock(const ListReader& list) {
  std::uint32_t most = 0;
  for (const auto& [block, reads] : list.readsOf) most = std::max(most, reads);
  return most;
}

TEST(TimeSearch, ReadsAFewHeadersWhereTheScanHasNotBeenWhileTheClockRises) {
  // Steady with a damaged run the probes must walk over.
  const std::vector<BlockStamp> file = Steady(65535, 0, 0, 30000, 30099);
  const long searched[] = {-3, 0, 1, 29999, 30000, 30050, 30100, 40000, 65533, 65534, 70000};
  // The scan may have stopped nowhere, inside the damaged run (30050) or at the very end, where no
  // header is left to read.
  for (std::uint32_t scanned : {0u, 1u, 100u, 30050u, 32768u, 65534u, 65535u}) {
    for (long t : searched) {
      SCOPED_TRACE("scanned " + std::to_string(scanned) + ", searched " + std::to_string(t));
      std::vector<BlockStamp> known(file.begin(), file.begin() + scanned);
      ListReader list{&file};
      const TimeSearch s = SearchRecordedTime(known, 65535, list.reader(), Seconds(t));
      ExpectSame(s, SearchRecordedTime(file, Seconds(t)));
      EXPECT_EQ(known.size(), scanned);  // nothing read in full
      // Far below the 65,535 headers of a full read, yet with room to step over the 100 damaged
      // blocks.
      EXPECT_LE(list.reads, 250u);
      EXPECT_LE(MostReadsOfOneBlock(list), 1u) << "each header once";
      EXPECT_EQ(s.everyHeaderRead, scanned == 65535u);
    }
  }
}

TEST(TimeSearch, ReadsEveryHeaderLeftWhereTheClockDoesNotRise) {
  struct Case {
    const char* description;
    std::vector<BlockStamp> file;
    std::uint32_t scanned;
    long searched;
    std::vector<std::uint32_t> occurrences;
  };
  // In the first case block 999 holds offset 999 and block 1000 falls to 500, so 700 comes at
  // blocks 700 and 1200. In the last, the unread stretch runs 10, 20, 5: its end lies before its
  // start, which gives the clock away.
  const Case cases[] = {
      {"back where the scan stopped", Steady(65535, 1000, 500), 1000, 700, {700, 1200}},
      {"back in the middle, where a probe lands", Steady(65535, 50000, 20000), 10, 35000, {35000, 55000}},
      {"back twice", Times({0, 1, 2, 3, 1, 2, 3, 0, 1, 2, 3}), 4, 2, {2, 5, 9}},
      {"the last frame before the first of the stretch", Times({0, 10, 20, 5}), 1, 15, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<BlockStamp> known(c.file.begin(), c.file.begin() + c.scanned);
    ListReader list{&c.file};
    const auto count = static_cast<std::uint32_t>(c.file.size());
    const TimeSearch s = SearchRecordedTime(known, count, list.reader(), Seconds(c.searched));
    EXPECT_EQ(s.occurrences, c.occurrences);
    ExpectSame(s, SearchRecordedTime(c.file, Seconds(c.searched)));
    // Every header was read, once, the probes' reads included, and kept for the next search.
    EXPECT_EQ(known.size(), c.file.size());
    // With 11 blocks of which 4 are scanned, exactly 7 reads are allowed.
    EXPECT_EQ(list.reads, c.file.size() - c.scanned);
    EXPECT_LE(MostReadsOfOneBlock(list), 1u);
    EXPECT_TRUE(s.everyHeaderRead);
  }
}

TEST(TimeSearch, SaysWhenAClockGoingBackCouldHaveBeenMissed) {
  // Back twice after the scan's end, between the stretch's first and last frames, which
  // are all a search for an early time reads: the first occurrence is right, the others
  // are not seen, and the search says so.
  const std::vector<BlockStamp> file = Times({0, 1, 2, 3, 1, 2, 3, 0, 1, 2, 3});
  // The unread stretch starts at block 2 with offset 2 and ends at block 10 with offset 3, so its
  // ends look like a rising clock. The complete list would give blocks 2, 5 and 9.
  std::vector<BlockStamp> known(file.begin(), file.begin() + 2);
  ListReader list{&file};
  const TimeSearch s = SearchRecordedTime(known, 11, list.reader(), Seconds(2));
  EXPECT_EQ(s.occurrences, (std::vector<std::uint32_t>{2}));
  EXPECT_FALSE(s.everyHeaderRead);
  EXPECT_EQ(known.size(), 2u);
}

TEST(TimeSearch, AFileCutShortEndsWhereItsReadsFail) {
  const std::vector<BlockStamp> file = Steady(65535);
  // The reference is the first 1000 blocks alone, although the search below is still told of
  // 65,535. Times 1000 and 60000 must therefore come out as after the last frame, block 999.
  const std::vector<BlockStamp> cut(file.begin(), file.begin() + 1000);
  for (long t : {500L, 999L, 1000L, 60000L}) {
    SCOPED_TRACE("searched " + std::to_string(t));
    std::vector<BlockStamp> known(file.begin(), file.begin() + 10);
    ListReader list{&file, 1000};
    const TimeSearch s = SearchRecordedTime(known, 65535, list.reader(), Seconds(t));
    ExpectSame(s, SearchRecordedTime(cut, Seconds(t)));
  }
  // Back in the stretch: read in full as far as the file goes.
  const std::vector<BlockStamp> backFile = Steady(65535, 10, 5);
  // Block 10 falls back to offset 5, so 7 comes at block 7 and again at block 12.
  std::vector<BlockStamp> known(backFile.begin(), backFile.begin() + 10);
  ListReader list{&backFile, 1000};
  const TimeSearch s = SearchRecordedTime(known, 65535, list.reader(), Seconds(7));
  EXPECT_EQ(s.occurrences, (std::vector<std::uint32_t>{7, 12}));
  // Blocks that cannot be read do not count as left out: the 1000 readable ones make the reading
  // complete.
  EXPECT_TRUE(s.everyHeaderRead);
  EXPECT_EQ(known.size(), 1000u);
  ASSERT_TRUE(s.last);
  EXPECT_EQ(s.last->block, 999u);
}

}  // namespace
