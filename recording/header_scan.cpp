/*
 * Turns the block headers of a recording into stamps, then into runs of marks for damaged blocks
 * and for jumps in frame number or clock. ScanHeaders reads the stamps through ReadBlockStamps and
 * hands them to FindMarks, which needs them in block order, since a stamp's index is taken as its
 * block number. FindMarks first derives the usual frame interval from the same stamps, so a clock
 * jump is judged against the recording's own pace. No state outlives a call.
 */
#include "recording/header_scan.h"

#include <algorithm>
#include <array>

#include "picture/jpeg_decoder.h"
#include "recording/recording_format.h"

namespace {

// Days from 2000-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysSince2000(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day falls at the year's end: 2000-01-01 becomes year
  // 1999, day 306, which the final subtraction brings to 0.
  year -= month <= 2;
  const std::int64_t era = year / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  constexpr std::int64_t kDaysTo2000 = 730425;  // from the era count's day 0, 0000-03-01
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - kDaysTo2000;
}

// Builds the runs: a block of a kind extends that kind's run when the run ended at the
// block before.
class RunBuilder {
 public:
  // Zero is a valid run index, so the slots must be filled with kNone before the first add.
  explicit RunBuilder(std::vector<MarkRun>& runs) : m_runs(runs) { m_open.fill(kNone); }

  // Blocks must come in ascending order within a kind: damaged blocks 4, 5 and 7 give the runs 4-5
  // and 7-7. When a run is extended, the new block's numbers and seconds are dropped, so the run
  // keeps those of its first block.
  void add(MarkKind kind, std::uint32_t block, std::int32_t fromNumber = 0, std::int32_t toNumber = 0,
           std::int64_t clockSeconds = 0) {
    std::size_t& open = m_open[static_cast<std::size_t>(kind)];
    if (open != kNone && m_runs[open].last + 1 == block) {
      m_runs[open].last = block;
      return;
    }
    open = m_runs.size();
    m_runs.push_back({kind, block, block, fromNumber, toNumber, clockSeconds});
  }

 private:
  // Open runs are held as indexes because push_back may move the vector's elements.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<MarkRun>& m_runs;
  std::array<std::size_t, kMarkKindCount> m_open{};
};

}  // namespace

BlockStamp StampFromHeader(const std::uint8_t* header) {
  BlockStamp s;
  // Assigns the header part alone; pictureUndecodable keeps its default of false.
  static_cast<FrameHeader&>(s) = ParseFrameHeader(header);
  // The loader's rule, and a picture of at least one byte.
  s.hasPicture = IsLoadableHeader(s) && s.jpegLength > 0;
  return s;
}

bool LengthRunsPastBlock(const BlockStamp& stamp) { return stamp.hasPicture && stamp.jpegLength > kFrameBodySize; }

// Day 31 passes for any month, so 31 April gives the same seconds as 1 May.
std::int64_t StampSeconds(const BlockStamp& s) {
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59 || s.second > 59) {
    return -1;
  }
  const std::int64_t days = DaysSince2000(2000 + s.year, s.month, s.day);
  return ((days * 24 + s.hour) * 60 + s.minute) * 60 + s.second;
}

std::int64_t MedianIntervalSeconds(const std::vector<BlockStamp>& stamps) {
  std::vector<std::int64_t> steps;
  std::int64_t previous = -1;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::int64_t now = stamps[i].hasPicture ? StampSeconds(stamps[i]) : -1;
    if (now >= 0 && previous >= 0 && now >= previous) steps.push_back(now - previous);
    // A damaged or untimed block stores -1 here, so no step is measured across it.
    previous = now;
  }
  if (steps.empty()) return 0;
  // With an even count this is the upper of the two middle steps: 1, 2, 4, 9 gives 4.
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

std::vector<MarkRun> FindMarks(const std::vector<BlockStamp>& stamps) {
  std::vector<MarkRun> runs;
  RunBuilder builder(runs);
  const std::int64_t median = MedianIntervalSeconds(stamps);
  // The last good block, and the last one whose time could be read, with that time.
  std::int64_t lastGood = -1, lastTimed = -1, lastSeconds = 0;
  for (std::size_t index = 0; index < stamps.size(); ++index) {
    const auto block = static_cast<std::uint32_t>(index);
    const BlockStamp& s = stamps[index];
    if (!s.hasPicture) {
      builder.add(MarkKind::Damaged, block);
      continue;
    }
    if (LengthRunsPastBlock(s)) builder.add(MarkKind::LengthPastBlock, block);
    if (s.pictureUndecodable) builder.add(MarkKind::PictureUndecodable, block);
    // Damaged blocks in between count as the frames they should have held.
    if (lastGood >= 0) {
      const std::int32_t previous = stamps[static_cast<std::size_t>(lastGood)].frameNumber;
      // With number 100 in block 5 and blocks 6 and 7 damaged, block 8 should hold 103. The 64-bit
      // sum cannot overflow near the largest frame number.
      const std::int64_t expected = static_cast<std::int64_t>(previous) + (static_cast<std::int64_t>(index) - lastGood);
      if (s.frameNumber != expected) builder.add(MarkKind::NumberJump, block, previous, s.frameNumber);
    }
    lastGood = static_cast<std::int64_t>(index);

    const std::int64_t seconds = StampSeconds(s);
    // lastTimed stays put, so the next readable time is allowed a longer step.
    if (seconds < 0) continue;
    if (lastTimed >= 0) {
      const std::int64_t step = seconds - lastSeconds;
      const std::int64_t blocks = static_cast<std::int64_t>(index) - lastTimed;
      // With a median of 2 and 3 blocks since the last time, 60 seconds pass and 61 are a jump; a
      // median of 0 leaves the floor.
      const std::int64_t limit = std::max(kClockJumpFactor * median * blocks, kClockJumpFloorSeconds);
      if (step < 0) {
        builder.add(MarkKind::ClockBack, block, 0, 0, -step);
      } else if (step > limit) {
        builder.add(MarkKind::ClockJump, block, 0, 0, step);
      }
    }
    // Moves on even after a jump, so one clock change is marked once.
    lastTimed = static_cast<std::int64_t>(index);
    lastSeconds = seconds;
  }
  return runs;
}

std::uint32_t ReadBlockStamps(const FileHandle& file, std::uint32_t first, std::uint32_t count,
                              std::vector<BlockStamp>& stamps, const std::atomic<bool>& stop,
                              StampReading reading) {
  const bool pictures = reading == StampReading::WithPictureStart;
  std::array<std::uint8_t, kFrameHeaderSize + kPictureStartBytes> bytes{};
  const std::size_t size = pictures ? bytes.size() : kFrameHeaderSize;
  JpegStartCheck jpeg;
  std::uint32_t done = 0;
  while (done < count && !stop.load(std::memory_order_relaxed)) {
    if (!file.readAt(FrameBlockOffset(first + done), bytes.data(), size)) break;
    BlockStamp stamp = StampFromHeader(bytes.data());
    if (pictures && stamp.hasPicture) {
      // A picture whose headers run on past the page read counts as one that decodes;
      // one whose headers run past its own end never does.
      const bool whole = stamp.jpegLength <= kPictureStartBytes;
      const JpegStart start =
          jpeg.check(bytes.data() + kFrameHeaderSize, whole ? stamp.jpegLength : kPictureStartBytes);
      stamp.pictureUndecodable = start == JpegStart::NotJpeg || (whole && start == JpegStart::CutBefore);
    }
    stamps.push_back(stamp);
    ++done;
  }
  return done;
}

HeaderScan ScanHeaders(const FileHandle& file, std::uint32_t blockCount) {
  HeaderScan scan;
  const std::uint32_t count = std::min(blockCount, kMaxFrameCount);
  scan.stamps.reserve(count);
  const std::atomic<bool> never{false};
  // A failed read leaves fewer stamps than count, and the marks then cover just those.
  ReadBlockStamps(file, 0, count, scan.stamps, never, StampReading::WithPictureStart);
  scan.marks = FindMarks(scan.stamps);
  return scan;
}
