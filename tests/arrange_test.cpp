// Putting the blocks found back into recordings, sorted in memory or through files a few
// at a time: the order, the split, the duplicates, and what a failure or a stop leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "salvage/external_sort.h"
#include "salvage/found_list.h"
#include "salvage/recording_split.h"
#include "tests/test_support.h"

namespace {

// A found block with the given number, time (seconds after 2010/04/02 15:30:00) and bytes.
FoundBlock Found(std::int32_t number, int seconds, std::uint8_t bytes, std::uint64_t offset,
                 FoundHow how = FoundHow::Whole) {
  // Every block made here shares all stamp fields except number and time, so `bytes` alone decides
  // whether two blocks of one frame count as identical.
  FoundBlock f;
  f.stamp.magic = FrameMagic;
  f.stamp.frameNumber = number;
  f.stamp.jpegLength = 1000;
  f.stamp.hasPicture = true;
  f.stamp.year = 10;
  f.stamp.month = 4;
  // 15:30:00 is 55800 seconds into the day, so seconds = 100 gives 15:31:40. From 30600 on the day
  // rolls over to 3; the month is never carried.
  const int total = (15 * 60 + 30) * 60 + seconds;
  f.stamp.day = static_cast<std::uint8_t>(2 + total / 86400);
  f.stamp.hour = static_cast<std::uint8_t>(total % 86400 / 3600);
  f.stamp.minute = static_cast<std::uint8_t>(total % 3600 / 60);
  f.stamp.second = static_cast<std::uint8_t>(total % 60);
  f.how = how;
  // One piece, whose offset serves the tests as the block's identity: results are compared by it.
  f.pieces = {{offset, 65536}};
  f.blockDigest.fill(bytes);
  return f;
}

// What an arrangement handed on: each recording's frame numbers and the source offset of
// each block kept, in order.
struct Arranged {
  // Starts as Failed, so a result that was never filled in cannot pass for a finished one.
  ArrangeOutcome outcome = ArrangeOutcome::Failed;
  std::vector<std::vector<std::int32_t>> numbers;
  std::vector<std::vector<std::uint64_t>> offsets;
  std::uint64_t blocks = 0;
  std::uint64_t duplicates = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;  // offsets of the two blocks
  // Compares every field, offsets and pairs included, so two arrangements are equal only if they
  // kept the same copies in the same order.
  bool operator==(const Arranged& o) const {
    return std::tie(outcome, numbers, offsets, blocks, duplicates, pairs) ==
           std::tie(o.outcome, o.numbers, o.offsets, o.blocks, o.duplicates, o.pairs);
  }
};

// Writes down what ArrangeRecordings hands over and checks that begin, add and end come properly
// nested. It keeps a reference to the Arranged, which must outlive it.
class CollectedRecordings : public ArrangedRecordings {
 public:
  // With the default `refuseAt` no block is ever refused in practice.
  explicit CollectedRecordings(Arranged& into, std::uint64_t refuseAt = UINT64_MAX) : m(into), m_refuseAt(refuseAt) {}
  bool start(std::uint64_t blocks, std::uint64_t duplicates) override {
    m.blocks = blocks;
    m.duplicates = duplicates;
    return true;
  }
  // One empty list goes into both vectors, so numbers[i] and offsets[i] speak of the same
  // recording.
  bool beginRecording() override {
    EXPECT_FALSE(m_open) << "a recording began before the last one ended";
    m_open = true;
    m.numbers.emplace_back();
    m.offsets.emplace_back();
    return true;
  }
  bool addBlock(const FoundBlock& block) override {
    EXPECT_TRUE(m_open);
    // The count runs over all recordings together and starts at 0: refuseAt = 1000 takes 1000
    // blocks and refuses the one after them. A refused block is not recorded.
    if (m_added++ == m_refuseAt) return false;
    // back() needs a recording begun before; the check above only reports a missing one and does
    // not stop the call.
    m.numbers.back().push_back(block.stamp.frameNumber);
    m.offsets.back().push_back(block.pieces.front().offset);
    return true;
  }
  bool endRecording() override {
    EXPECT_TRUE(m_open);
    m_open = false;
    return true;
  }
  bool sameFrameDifferentBytes(const FoundBlock& first, const FoundBlock& second) override {
    m.pairs.emplace_back(first.pieces.front().offset, second.pieces.front().offset);
    return true;
  }
  bool open() const { return m_open; }

 private:
  Arranged& m;
  std::uint64_t m_refuseAt;
  std::uint64_t m_added = 0;
  bool m_open = false;
};

// Limits so small that every few blocks make a run of their own, merged two at a time
// over several levels.
const SortLimits kTinyLimits{100, 2};

// Lists `found` in `list`, made in `dir`; false when a block could not be listed.
bool ListFound(const std::vector<FoundBlock>& found, const TempDir& dir, FoundList& list) {
  // The list's file lies in `dir`, so the directory has to outlive the list. Listing ends at the
  // first block that append refuses.
  if (!list.create(dir.file("found"))) return false;
  std::uint64_t place = 0;
  return std::all_of(found.begin(), found.end(), [&](const FoundBlock& block) { return list.append(block, place); });
}

// Lists the blocks in a fresh folder and arranges them with a stop flag that stays false. `dir` is
// declared before `list`, so the list is destroyed first, while its folder still exists.
Arranged Arrange(const std::vector<FoundBlock>& found, SortLimits limits = {}) {
  const TempDir dir;
  FoundList list;
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(ListFound(found, dir, list));
  Arranged got;
  CollectedRecordings to(got);
  std::atomic<bool> stop{false};
  got.outcome = ArrangeRecordings(list, dir.file("sorting"), to, stop, limits);
  EXPECT_FALSE(to.open()) << "the last recording was not ended";
  return got;
}

// `duplicates` counts blocks dropped as identical copies; `sameFrameDifferentBytes` counts pairs
// that are both kept. A block dropped as the first never appears in the second.
struct ArrangeCase {
  const char* description;
  std::vector<FoundBlock> found;
  // Each recording's frame numbers, in order.
  std::vector<std::vector<std::int32_t>> recordings;
  std::uint32_t duplicates;
  std::size_t sameFrameDifferentBytes;
};

class ArrangeTest : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeTest, PutsBlocksBackIntoRecordings) {
  const ArrangeCase& c = GetParam();
  const Arranged got = Arrange(c.found);
  EXPECT_EQ(got.outcome, ArrangeOutcome::Done) << c.description;
  EXPECT_EQ(got.numbers, c.recordings) << c.description;
  EXPECT_EQ(got.duplicates, c.duplicates) << c.description;
  // Whatever was not dropped must be announced to start(): three blocks found with one duplicate
  // make two.
  EXPECT_EQ(got.blocks, c.found.size() - c.duplicates) << c.description;
  EXPECT_EQ(got.pairs.size(), c.sameFrameDifferentBytes) << c.description;
  // Sorted through files, a few blocks at a time, the result is the same.
  EXPECT_EQ(Arrange(c.found, kTinyLimits), got) << c.description;
}

// Found() takes its seconds as int, hence the cast.
constexpr int kGap = static_cast<int>(kRecordingGapSeconds);

// The third argument of Found tells identical from differing blocks: frame 1 with bytes 2 twice is
// one duplicate, with bytes 2 and 3 it is a pair and both stay. The two clock cases stand on
// either side of the limit: a step of kGap keeps one recording, kGap + 1 splits it.
INSTANTIATE_TEST_SUITE_P(
    Runs, ArrangeTest,
    ::testing::Values(
        ArrangeCase{"rising numbers and times: one recording",
                    {Found(0, 0, 1, 0), Found(1, 1, 2, 65536), Found(2, 1, 3, 131072)}, {{0, 1, 2}}, 0, 0},
        ArrangeCase{"found out of order on the card: put in order",
                    {Found(2, 2, 3, 0), Found(0, 0, 1, 65536), Found(1, 1, 2, 131072)}, {{0, 1, 2}}, 0, 0},
        ArrangeCase{"numbers start again at a later time: two recordings",
                    {Found(0, 0, 1, 0), Found(1, 1, 2, 1), Found(0, 100, 3, 2), Found(1, 101, 4, 3)},
                    {{0, 1}, {0, 1}}, 0, 0},
        ArrangeCase{"the clock jumps past the limit with numbers rising: two recordings",
                    {Found(5, 0, 1, 0), Found(6, kGap + 1, 2, 1)}, {{5}, {6}}, 0, 0},
        ArrangeCase{"a step of exactly the limit stays in the recording",
                    {Found(5, 0, 1, 0), Found(6, kGap, 2, 1)}, {{5, 6}}, 0, 0},
        ArrangeCase{"the same block found twice (deleted copy and live one): kept once",
                    {Found(0, 0, 1, 0), Found(1, 1, 2, 65536), Found(1, 1, 2, 9000000, FoundHow::Joined)},
                    {{0, 1}}, 1, 0},
        ArrangeCase{"same number and time, different bytes: both kept and listed",
                    {Found(0, 0, 1, 0), Found(1, 1, 2, 65536), Found(1, 1, 3, 9000000), Found(2, 2, 4, 131072)},
                    {{0, 1, 1, 2}}, 0, 1},
        ArrangeCase{"nothing found: no recording", {}, {}, 0, 0}));

// All four blocks agree in number, time and bytes. Offset 500 is the lowest but Joined, and 700 is
// Partial, so the choice is between the whole ones at 900 and 800, and 800 wins. Small limits must
// not change that, even when the copies meet only in a merge.
TEST(ArrangeKeepTest, OfIdenticalBlocksTheWholeThenTheEarliestIsKept) {
  const std::vector<FoundBlock> found = {Found(3, 3, 9, 700, FoundHow::Partial), Found(3, 3, 9, 900),
                                         Found(3, 3, 9, 500, FoundHow::Joined), Found(3, 3, 9, 800)};
  for (const SortLimits& limits : {SortLimits{}, kTinyLimits}) {
    const Arranged got = Arrange(found, limits);
    EXPECT_EQ(got.offsets, (std::vector<std::vector<std::uint64_t>>{{800}}));
    EXPECT_EQ(got.duplicates, 3u);
  }
}

// Many blocks as a card gives them: several recordings found out of order, deleted copies
// of some blocks, and a few blocks of the same frame with other bytes.
std::vector<FoundBlock> ShuffledCard() {
  std::vector<FoundBlock> found;
  std::uint64_t offset = 0;
  std::uint32_t digest = 0;
  // Found() can fill in only 256 different digests, too few here, so the first four digest bytes
  // are overwritten with a 32-bit number. The second piece makes each block carry a list of
  // several pieces through the sort.
  const auto add = [&](std::int32_t number, int seconds, std::uint32_t bytes, FoundHow how = FoundHow::Whole) {
    found.push_back(Found(number, seconds, 0, offset));
    found.back().how = how;
    std::memcpy(found.back().blockDigest.data(), &bytes, sizeof bytes);
    found.back().pieces.push_back({offset + 40000, 25536});
    offset += 65536;
  };
  // Five frames share each second, so 600 frames span 119 seconds, and each recording starts 2 *
  // kGap after the one before. The digests run from 1 to 3000.
  for (int recording = 0; recording < 5; ++recording) {
    for (int frame = 0; frame < 600; ++frame) add(frame, recording * 2 * kGap + frame / 5, ++digest);
  }
  // Every seventh block gets a copy, 429 in all. Even i repeats the bytes (215 duplicates); odd i
  // takes a digest above 1000000, which no original has (214 pairs).
  for (std::size_t i = 0; i < 3000; i += 7) {
    // Copied by value: add() appends to `found`, which may move its elements and leave a reference
    // dangling.
    const FoundBlock copy = found[i];
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, copy.blockDigest.data(), sizeof bytes);
    // Turns the stamp back into the seconds Found() was given, so the copy ends up with the very
    // same time.
    const int seconds = static_cast<int>(StampSeconds(copy.stamp) - StampSeconds(Found(0, 0, 0, 0).stamp));
    add(copy.stamp.frameNumber, seconds, i % 2 == 0 ? bytes : ++digest + 1000000, FoundHow::Joined);
  }
  // A fixed seed gives the same order on every run. The low bits of such a generator repeat
  // quickly, so the index is taken from the higher ones.
  std::uint32_t shuffle = 12345;
  for (std::size_t i = found.size() - 1; i > 0; --i) {
    shuffle = shuffle * 1103515245u + 12345u;
    std::swap(found[i], found[(shuffle >> 8) % (i + 1)]);
  }
  return found;
}

TEST(ArrangeSortTest, ACardSortedThroughFilesComesOutAsOneSortedInMemory) {
  const std::vector<FoundBlock> found = ShuffledCard();
  const Arranged inMemory = Arrange(found);
  ASSERT_EQ(inMemory.outcome, ArrangeOutcome::Done);
  // 3,000 blocks and 429 copies: every other copy has the same bytes as its block.
  ASSERT_EQ(inMemory.numbers.size(), 5u);
  std::size_t blocks = 0;
  for (const auto& numbers : inMemory.numbers) {
    // Equal neighbours pass is_sorted, as they must: a frame with a differing copy appears twice.
    // The set below then shows that all 600 numbers are there.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<std::int32_t>(numbers.begin(), numbers.end()).size(), 600u);
    blocks += numbers.size();
  }
  EXPECT_EQ(blocks, 3000u + 214u);
  EXPECT_EQ(inMemory.blocks, blocks);
  EXPECT_EQ(inMemory.duplicates, 215u);
  EXPECT_EQ(inMemory.pairs.size(), 214u);
  // The in-memory result is the reference. Different run sizes and merge widths make copies of a
  // frame meet at different stages, and still the same one must be kept.
  for (const SortLimits& limits : {kTinyLimits, SortLimits{4096, 3}, SortLimits{64 * 1024, 16}}) {
    EXPECT_EQ(Arrange(found, limits), inMemory) << limits.memoryBytes << " bytes, " << limits.runsMerged << " runs";
  }
}

TEST(ArrangeLimitTest, NoRecordingHoldsMoreThan65535Blocks) {
  std::vector<FoundBlock> found;
  // Numbers rise by one and four blocks share a second, so neither number nor clock gives a reason
  // to split. Only the size limit does: 0 to 65534 fill the first recording and 65535 is alone in
  // the second.
  for (int i = 0; i < 65536; ++i) {
    // Widened before multiplying, because 65535 * 65536 does not fit in 32 bits.
    found.push_back(Found(i, i / 4, 0, static_cast<std::uint64_t>(i) * 65536));
    // The low and high byte of i make every digest different, so no block can be dropped as a
    // copy.
    found.back().blockDigest[0] = static_cast<std::uint8_t>(i);
    found.back().blockDigest[1] = static_cast<std::uint8_t>(i >> 8);
  }
  for (const SortLimits& limits : {SortLimits{}, SortLimits{256 * 1024, 4}}) {
    const Arranged got = Arrange(found, limits);
    ASSERT_EQ(got.numbers.size(), 2u);
    EXPECT_EQ(got.numbers[0].size(), 65535u);
    EXPECT_EQ(got.numbers[1], std::vector<std::int32_t>{65535});
  }
}

TEST(ArrangeFaultTest, AFailureOrAStopEndsTheArrangement) {
  const std::vector<FoundBlock> found = ShuffledCard();
  const TempDir dir;
  FoundList list;
  ASSERT_TRUE(ListFound(found, dir, list));
  std::atomic<bool> stop{false};
  {
    // The output refuses a block half way.
    Arranged got;
    // The shuffled card keeps 3214 blocks, so a refusal after 1000 comes while recordings are
    // being handed on.
    CollectedRecordings to(got, 1000);
    EXPECT_EQ(ArrangeRecordings(list, dir.file("sorting"), to, stop, kTinyLimits), ArrangeOutcome::Failed);
  }
  {
    // The sorting files cannot be made: a plain file stands where their folder is.
    ASSERT_TRUE(WriteFileBytes(dir.file("plain"), {1}));
    Arranged got;
    CollectedRecordings to(got);
    EXPECT_EQ(ArrangeRecordings(list, dir.file("plain/sorting"), to, stop, kTinyLimits), ArrangeOutcome::Failed);
    // Sorting fails before anything is handed on, so no recording was begun.
    EXPECT_TRUE(got.numbers.empty());
  }
  {
    // Set before the call and never cleared, which is why this case comes last.
    stop = true;
    Arranged got;
    CollectedRecordings to(got);
    EXPECT_EQ(ArrangeRecordings(list, dir.file("sorting"), to, stop, kTinyLimits), ArrangeOutcome::Stopped);
  }
  // Nothing of the sorting is left beside the list.
  std::size_t names = 0;
  // Adds 1 for each name other than the plain file made above. Only the list itself may remain,
  // after the failures as well as after the stop.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names += entry.path().filename() != "plain";
  EXPECT_EQ(names, 1u);
}

struct SortCase {
  std::size_t records;
  SortLimits limits;
};

class ExternalSortTest : public ::testing::TestWithParam<SortCase> {};

// Compares the sorter with std::sort on the same values, repeated ones included.
TEST_P(ExternalSortTest, GivesEveryRecordOnceInOrder) {
  const SortCase& c = GetParam();
  const TempDir dir;
  ExternalSort<std::uint64_t, std::less<std::uint64_t>> sort(dir.file("runs"), {}, c.limits);
  std::vector<std::uint64_t> values;
  // The xorshift steps below need a start other than zero, since zero would stay zero for ever.
  std::uint64_t x = 88172645463325252ull;
  for (std::size_t i = 0; i < c.records; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Every fifth value repeats an earlier one, such as values[2] at i = 5, so equal records land
    // in different runs. i / 2 is below i for all but the first, which is 0.
    values.push_back(i % 5 == 0 ? values.empty() ? 0 : values[i / 2] : x % 100000);
    ASSERT_TRUE(sort.add(values.back()));
  }
  ASSERT_TRUE(sort.sort());
  std::sort(values.begin(), values.end());
  std::vector<std::uint64_t> got;
  // The end of the loop does not tell exhaustion from a read error, so failed() is asked
  // afterwards.
  for (std::uint64_t v = 0; sort.next(v);) got.push_back(v);
  EXPECT_FALSE(sort.failed());
  EXPECT_EQ(got, values);
}

// Eight bytes are the size of a single value, the tightest memory possible, and 64 bytes hold
// eight. The sizes cover no records, one, an odd count, and 1024, which fills 64 bytes exactly 128
// times.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ExternalSortTest,
    ::testing::Values(SortCase{0, {}}, SortCase{1, {8, 2}}, SortCase{17, {8, 2}}, SortCase{1000, {8, 2}},
                      SortCase{1000, {64, 3}}, SortCase{1024, {64, 16}}, SortCase{100000, {4096, 4}},
                      SortCase{100000, {}}));

}  // namespace
