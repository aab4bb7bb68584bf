/*
 * Checks the header scan against recordings written for the purpose: which runs of blocks it
 * marks, and what stamp it keeps for each block. Most tests write a file into a temporary folder,
 * open it through ScanFile and compare the marks, in order, with ExpectRuns; others call the stamp
 * functions directly on hand-made headers or stamps. Expected stamps come from TestFrameHeader
 * with the same spec the writer was given, so spec and expectation cannot drift apart. Where
 * pictures are judged, the real decoder is asked as well.
 */
#include "recording/header_scan.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "picture/jpeg_decoder.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/frame_loader.h"
#include "recording/recording_format.h"
#include "tools/recording_writer.h"
#include "tests/test_support.h"

// Found by argument lookup, so it stays outside the unnamed namespace.
std::ostream& operator<<(std::ostream& out, const MarkRun& r) {
  return out << "{kind " << static_cast<int>(r.kind) << ", blocks " << r.first << "-" << r.last << ", numbers "
             << r.fromNumber << "->" << r.toNumber << ", clock " << r.clockSeconds << " s}";
}

namespace {

// The defaults let a case name only what its kind carries: blocks for damage, numbers for a number
// jump, seconds for a clock mark. What is left out is still compared, so it must be 0 in the run
// found.
struct ExpectedRun {
  MarkKind kind;
  std::uint32_t first, last;
  std::int32_t fromNumber = 0, toNumber = 0;
  std::int64_t clockSeconds = 0;
};

bool operator==(const MarkRun& a, const ExpectedRun& b) {
  return a.kind == b.kind && a.first == b.first && a.last == b.last && a.fromNumber == b.fromNumber &&
         a.toNumber == b.toNumber && a.clockSeconds == b.clockSeconds;
}

// The size check leaves this function at once on a mismatch, which keeps the indexing below within
// both lists. It does not end the calling test.
void ExpectRuns(const std::vector<MarkRun>& got, const std::vector<ExpectedRun>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << "run " << i << ": " << got[i];
}

// Small pictures: the scan reads headers only.
RecordingSpec Small(int frames) { return SmallRecordingSpec(frames); }

// The block count comes from the file's size, as it stands at this moment. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
HeaderScan ScanFile(const std::string& path) {
  const FileHandle file = OpenHeldForReading(path);
  EXPECT_TRUE(file.isOpen());
  return ScanHeaders(file, FrameCount(static_cast<std::uint64_t>(file.size())));
}

TEST(HeaderScan, FindsWhatEachRecordingHolds) {
  struct Case {
    const char* description;
    RecordingSpec spec;
    std::vector<ExpectedRun> runs;
  };
  std::vector<Case> cases;
  auto add = [&](const char* description, RecordingSpec spec, std::vector<ExpectedRun> runs) {
    cases.push_back({description, std::move(spec), std::move(runs)});
  };
  add("clean: nothing marked", Small(20), {});
  {
    RecordingSpec s = Small(20);
    // Wrong magic and an impossible length are the same kind of mark, so 3 to 5 make one run,
    // while 9 stands alone after good blocks. Going from number 2 to number 6 across the damage is
    // no number jump: the blocks between are allowed for.
    s.damaged = {{3, FrameDamage::WrongMagic}, {4, FrameDamage::WrongMagic}, {5, FrameDamage::LengthAboveBuffer},
                 {9, FrameDamage::WrongMagic}, {12, FrameDamage::NotJpeg},   {13, FrameDamage::CutShort}};
    // The small pictures' halves end within their headers, so neither decodes.
    add("damaged headers merge into runs; pictures that are not a JPEG or end within their headers are a kind of "
        "their own",
        s, {{MarkKind::Damaged, 3, 5}, {MarkKind::Damaged, 9, 9}, {MarkKind::PictureUndecodable, 12, 13}});
  }
  {
    RecordingSpec s = Small(20);
    s.numbersFrom = {{10, 24}};
    add("a gap in the frame numbers", s, {{MarkKind::NumberJump, 10, 10, 9, 24}});
  }
  {
    RecordingSpec s = Small(20);
    s.numbersFrom = {{10, 0}};
    add("the frame numbers start again", s, {{MarkKind::NumberJump, 10, 10, 9, 0}});
  }
  {
    RecordingSpec s = Small(20);
    // Three jumps in a row, 9 to 100, 100 to 50 and 50 to 500, become one run that keeps the
    // numbers of the first. Block 13 carries 501 and ends it.
    s.numbersFrom = {{10, 100}, {11, 50}, {12, 500}};
    add("numbers out of order in consecutive blocks are one run", s, {{MarkKind::NumberJump, 10, 12, 9, 100}});
  }
  {
    RecordingSpec s = Small(20);
    // Frames are a second apart, so the step into block 8 is 1 - 7201 = -7200 seconds. The mark
    // holds the size of the step without its sign; the kind tells the direction.
    s.clockShiftFrom = {{8, -7201}};
    add("the clock goes back two hours", s, {{MarkKind::ClockBack, 8, 8, 0, 0, 7200}});
  }
  {
    RecordingSpec s = Small(20);
    // Shifts add up, and the usual second comes on top: 5 + 1 = 6 seconds into block 5, 3600 + 1 =
    // 3601 into block 12.
    s.clockShiftFrom = {{5, 5}, {12, 3600}};
    add("a pause of six seconds is no jump, an hour is", s, {{MarkKind::ClockJump, 12, 12, 0, 0, 3601}});
  }
  {
    RecordingSpec s = Small(20);
    // With 30 seconds between frames, the 230 seconds into block 6 pass as a pause and the 430
    // into block 12 do not.
    s.secondsPerFrame = 30;
    s.clockShiftFrom = {{6, 200}, {12, 400}};
    add("a jump is judged against the median interval", s, {{MarkKind::ClockJump, 12, 12, 0, 0, 430}});
  }
  {
    RecordingSpec s = Small(20);
    s.numbersFrom = {{10, 0}};
    s.clockShiftFrom = {{10, 86400}};
    // Two marks on the same block stay separate runs, the number jump before the clock jump.
    add("a restart a day later marks both the numbers and the clock", s,
        {{MarkKind::NumberJump, 10, 10, 9, 0}, {MarkKind::ClockJump, 10, 10, 0, 0, 86401}});
  }
  {
    RecordingSpec s = Small(12);
    s.damaged = {{4, FrameDamage::WrongMagic}, {5, FrameDamage::WrongMagic}};
    // Blocks 4 and 5 give no number to compare, so block 6's 30 is held against block 3's 3.
    s.numbersFrom = {{6, 30}};
    add("a jump across damaged blocks counts from the last good frame", s,
        {{MarkKind::Damaged, 4, 5}, {MarkKind::NumberJump, 6, 6, 3, 30}});
  }
  {
    RecordingSpec s = Small(20);
    s.damaged = {{6, FrameDamage::LengthPastBlock}, {7, FrameDamage::LengthPastBlock}, {8, FrameDamage::WrongMagic}};
    s.numbersFrom = {{7, 40}};
    // Runs are listed by their first block, whatever their kind: 6, then 7, then 8. Block 7 lies
    // in two of them.
    add("pictures running past their blocks are a kind of their own, and their numbers still count", s,
        {{MarkKind::LengthPastBlock, 6, 7}, {MarkKind::NumberJump, 7, 7, 6, 40}, {MarkKind::Damaged, 8, 8}});
  }
  {
    RecordingSpec s = Small(5);
    // The stamp count checked below stays at the five whole frames, and the leftover bytes are not
    // marked as damage.
    s.partialBytes = 30000;
    add("a partial last block is not read", s, {});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    const std::string path = dir.file("SCAN.DAT");
    ASSERT_TRUE(WriteRecording(path, c.spec));
    const HeaderScan scan = ScanFile(path);
    ASSERT_EQ(scan.stamps.size(), static_cast<std::size_t>(c.spec.frames));
    ExpectRuns(scan.marks, c.runs);
    // Every good block's stamp is its header's.
    for (int i = 0; i < c.spec.frames; ++i) {
      // These three kinds of damage leave a readable header, so their stamps are checked like a
      // good block's. The other kinds must yield no picture, and their remaining fields are not
      // compared.
      if (c.spec.damaged.count(i) && c.spec.damaged.at(i) != FrameDamage::NotJpeg &&
          c.spec.damaged.at(i) != FrameDamage::CutShort && c.spec.damaged.at(i) != FrameDamage::LengthPastBlock) {
        EXPECT_FALSE(scan.stamps[i].hasPicture) << "block " << i;
        continue;
      }
      // The 1 only fills the picture length, which is not compared here.
      const FrameHeader h = TestFrameHeader(c.spec, i, 1);
      const BlockStamp& s = scan.stamps[i];
      EXPECT_TRUE(s.hasPicture) << "block " << i;
      EXPECT_EQ(s.frameNumber, h.frameNumber) << "block " << i;
      EXPECT_EQ(std::vector<int>({s.year, s.month, s.day, s.hour, s.minute, s.second}),
                std::vector<int>({h.year, h.month, h.day, h.hour, h.minute, h.second}))
          << "block " << i;
    }
  }
}

TEST(HeaderScan, HeaderCheckAndClock) {
  struct Case {
    const char* description;
    std::uint16_t magic;
    std::uint32_t jpegLength;
    std::uint8_t month, hour;
    bool hasPicture;
    // Differs from `hasPicture` in one case, a length of 0: the loader accepts such a header
    // although there is no picture to show.
    bool loadable;  // the loader's rule, for comparison
    bool timed;
    // Left out by the cases whose picture fits its block; a length of exactly kFrameBodySize still
    // fits.
    bool pastBlock = false;
  } cases[] = {
      {"a good header", FrameMagic, 30000, 4, 15, true, true, true},
      {"the magic's bytes swapped", 0xFFFB, 30000, 4, 15, false, false, true},
      {"no picture at all: read, but nothing to show", FrameMagic, 0, 4, 15, false, true, true},
      {"the longest picture a block holds", FrameMagic, kFrameBodySize, 4, 15, true, true, true},
      {"a picture running into the next block still shows", FrameMagic, kFrameBodySize + 1, 4, 15, true, true, true,
       true},
      {"the longest picture the player reads, a whole block", FrameMagic, kFrameBlockSize, 4, 15, true, true, true,
       true},
      {"longer than the player reads", FrameMagic, kFrameBlockSize + 1, 4, 15, false, false, true},
      {"month 0 has no time to compare", FrameMagic, 30000, 0, 15, true, true, false},
      {"hour 24 has no time to compare", FrameMagic, 30000, 4, 24, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::uint8_t bytes[kFrameHeaderSize] = {};
    FrameHeader h;
    h.magic = c.magic;
    h.jpegLength = c.jpegLength;
    h.year = 10;
    h.month = c.month;
    h.day = 2;
    h.hour = c.hour;
    WriteFrameHeader(h, bytes);
    const BlockStamp s = StampFromHeader(bytes);
    EXPECT_EQ(s.hasPicture, c.hasPicture);
    EXPECT_EQ(IsLoadableHeader(s), c.loadable);
    EXPECT_EQ(LengthRunsPastBlock(s), c.pastBlock);
    // A negative result means that the stamp has no valid time.
    EXPECT_EQ(StampSeconds(s) >= 0, c.timed);
  }
  BlockStamp first;
  // The first moment of 2000 is second 0, so 0 is a valid time and must not be taken for a missing
  // one.
  first.year = 0, first.month = 1, first.day = 1;
  EXPECT_EQ(StampSeconds(first), 0);
  BlockStamp leap;  // 2004-03-01: 2000 is a leap year, so is 2004's February
  leap.year = 4, leap.month = 3, leap.day = 1, leap.hour = 1, leap.minute = 2, leap.second = 3;
  // The year 2000 has 366 days, 2001 to 2003 have 365 each, then come January's 31 and February's
  // 29: 1521 days. 01:02:03 adds 3723 seconds.
  EXPECT_EQ(StampSeconds(leap), (366 + 3 * 365 + 31 + 29) * 86400LL + 3723);
}

// Each block's picture start, checked from the one page the scan reads: only a picture
// that cannot decode is marked, and a reading of headers alone (the export's) marks none.
TEST(HeaderScan, APictureThatCannotDecodeIsMarkedFromItsFirstPage) {
  const RecordingSpec spec = Small(1);
  const std::vector<std::uint8_t> good = EncodeTestPicture(0, 64, 48, 85, 0);
  std::vector<std::uint8_t> letters(20000);
  for (std::size_t k = 0; k < letters.size(); ++k) letters[k] = static_cast<std::uint8_t>('A' + k % 26);
  // A segment length counts its own two bytes, so 2 leaves no room for the frame's size and
  // components. The padding keeps the data from simply ending there.
  std::vector<std::uint8_t> bogusFrame = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02};
  bogusFrame.resize(9000, 0);
  // Headers that run on past the page the scan reads: it cannot tell, so no mark.
  std::vector<std::uint8_t> longApp = {0xFF, 0xD8, 0xFF, 0xE1, 6000 >> 8, 6000 & 0xFF};
  // The declared 6000 includes the two length bytes already written, which leaves 5998 of filler.
  longApp.resize(longApp.size() + 5998, 0x20);
  // Skips the good picture's own start marker, as one already stands at the front; the result is a
  // whole picture that decodes.
  longApp.insert(longApp.end(), good.begin() + 2, good.end());
  const std::vector<std::uint8_t> headersCut(good.begin(), good.begin() + 40);
  std::vector<std::uint8_t> bigGood = EncodeTestPicture(0, 640, 480, 85, 12);
  const std::vector<std::uint8_t> entropyCut(bigGood.begin(), bigGood.begin() + 9000);
  const struct {
    const char* description;
    std::vector<std::uint8_t> picture;
    bool marked;
  } cases[] = {
      {"a small whole picture", good, false},
      {"a picture of many pages", bigGood, false},
      {"a picture cut in its entropy data still shows as far as it goes", entropyCut, false},
      {"letters, no JPEG at all", letters, true},
      {"a start marker, then a frame marker with a bogus length", bogusFrame, true},
      {"a picture that ends within its own headers", headersCut, true},
      {"headers running past the page read", longApp, false},
  };
  TempDir dir;
  const std::string path = dir.file("STARTS.DAT");
  {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const auto length = static_cast<std::uint32_t>(cases[i].picture.size());
      // The header gets the picture's true length, so the scan can tell a picture that ends early
      // from one that runs on past the page.
      const FrameBlock block = MakeFrameBlock(TestFrameHeader(spec, static_cast<int>(i), length), cases[i].picture);
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(WriteFileBytes(path, bytes));
  }
  const FileHandle file = OpenHeldForReading(path);
  const HeaderScan scan = ScanHeaders(file, static_cast<std::uint32_t>(std::size(cases)));
  ASSERT_EQ(scan.stamps.size(), std::size(cases));
  std::vector<BlockStamp> headersOnly;
  // A stop flag that stays clear, so the reading runs to the end.
  const std::atomic<bool> never{false};
  ASSERT_EQ(ReadBlockStamps(file, 0, static_cast<std::uint32_t>(std::size(cases)), headersOnly, never),
            std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].description);
    EXPECT_TRUE(scan.stamps[i].hasPicture);
    EXPECT_EQ(scan.stamps[i].pictureUndecodable, cases[i].marked);
    EXPECT_FALSE(headersOnly[i].pictureUndecodable);
    // Marked exactly where the loader's decode fails.
    Picture decoded;
    EXPECT_EQ(!DecodeJpeg(cases[i].picture.data(), cases[i].picture.size(), decoded), cases[i].marked);
    // Looks for a run that contains the block rather than one equal to it, because the undecodable
    // pictures lie side by side in blocks 3 to 5 and may share a run.
    const bool run = std::any_of(scan.marks.begin(), scan.marks.end(), [i](const MarkRun& r) {
      return r.kind == MarkKind::PictureUndecodable && r.first <= i && i <= r.last;
    });
    EXPECT_EQ(run, cases[i].marked);
  }
}

TEST(HeaderScan, AnInvalidTimeIsSkippedNotMarked) {
  RecordingSpec spec = Small(10);
  TempDir dir;
  const std::string path = dir.file("SCAN.DAT");
  ASSERT_TRUE(WriteRecording(path, spec));
  // Frame 5's month byte says 0: its time cannot be told, frame 6 follows frame 4's.
  {
    // Opened without truncation, to change one byte in place; the scope closes the handle before
    // the scan opens the file.
    FileHandle f(::open(path.c_str(), O_WRONLY));
    const std::uint8_t zero = 0;
    ASSERT_TRUE(f.writeAt(FrameBlockOffset(5) + 14, &zero, 1));
  }
  const HeaderScan scan = ScanFile(path);
  EXPECT_TRUE(scan.stamps[5].hasPicture);
  // The message is evaluated only when the check fails, that is, when there is a first mark to
  // print.
  EXPECT_TRUE(scan.marks.empty()) << scan.marks.front();
}

TEST(HeaderScan, TheLargestRecordingHasEveryBlockStamped) {
  // 65,535 blocks and a few bytes more, sparse: ten frames at each end, zeros between.
  TempDir dir;
  const std::string path = dir.file("BIG.DAT");
  RecordingSpec spec = Small(10);
  {
    FileHandle out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(out.isOpen());
    const auto picture = EncodeTestPicture(0, 64, 48, 85, 0);
    auto put = [&](int index) {
      const FrameBlock block =
          MakeFrameBlock(TestFrameHeader(spec, index, static_cast<std::uint32_t>(picture.size())), picture);
      return out.writeAt(FrameBlockOffset(static_cast<std::uint32_t>(index)), block.data(), block.size());
    };
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(put(i));
    for (int i = 65525; i < 65535; ++i) ASSERT_TRUE(put(i));
    // Extends the file by 100 bytes past the last block; they must not add to the count. The gap
    // left by the writes above reads as zeros, which have no frame magic, hence the single damaged
    // run below.
    ASSERT_TRUE(SetDescriptorSize(out.fd(), FrameBlockOffset(kMaxFrameCount) + 100));
  }
  const HeaderScan scan = ScanFile(path);
  ASSERT_EQ(scan.stamps.size(), kMaxFrameCount);
  // The numbers and the clock at the end go on as if every frame between were there.
  ExpectRuns(scan.marks, {{MarkKind::Damaged, 10, 65524}});
  EXPECT_EQ(scan.stamps.back().frameNumber, 65534);
  EXPECT_TRUE(scan.stamps.back().hasPicture);
}

TEST(HeaderScan, AFileCutShortEndsTheScanAtTheCut) {
  TempDir dir;
  const std::string path = dir.file("CUT.DAT");
  ASSERT_TRUE(WriteRecording(path, Small(8)));
  // Blocks 0-4 whole, and block 5 cut inside its header.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(FrameBlockOffset(5) + 100)), 0);
  const FileHandle file = OpenHeldForReading(path);
  // ScanFile would count the blocks from the size after the cut and never reach it, so the old
  // count is passed by hand.
  const HeaderScan scan = ScanHeaders(file, 8);  // the count from before the cut
  EXPECT_EQ(scan.stamps.size(), 5u);
  EXPECT_TRUE(scan.marks.empty());

  // A set stop flag reads nothing more.
  std::vector<BlockStamp> stamps;
  const std::atomic<bool> stop{true};
  EXPECT_EQ(ReadBlockStamps(file, 0, 5, stamps, stop), 0u);
  EXPECT_TRUE(stamps.empty());
}

TEST(HeaderScan, MedianIntervalIgnoresStepsBackAndDamage) {
  std::vector<BlockStamp> stamps;
  auto at = [](int second, bool valid = true) {
    BlockStamp s;
    s.hasPicture = valid;
    s.year = 10, s.month = 4, s.day = 2, s.hour = 0, s.minute = second / 60, s.second = second % 60;
    return s;
  };
  for (int t : {0, 2, 4, 6, 8}) stamps.push_back(at(t));
  // Without a picture, so its time of 3000 seconds must not count.
  stamps.push_back(at(3000, false));
  stamps.push_back(at(1));
  for (int t : {3, 5, 7}) stamps.push_back(at(t));
  // The intervals left are four of 2 seconds up to 8 and three of 2 seconds from 1 to 7; the step
  // back from 8 to 1 is left out.
  EXPECT_EQ(MedianIntervalSeconds(stamps), 2);
  // With no stamps there is no interval, and the answer is 0.
  EXPECT_EQ(MedianIntervalSeconds({}), 0);
}

}  // namespace
