/*
 * Runs two sorts over the found list. The first orders small keys by digest, so that copies of a
 * block lie side by side and the first of them survives; the second orders the survivors by time
 * and frame number. The blocks are then read again in that order and passed on, with start()
 * called once before them and a begin and an end around each recording. A failure or a stop
 * returns at once, leaving an open recording without its endRecording().
 */
#include "salvage/recording_split.h"

#include <array>
#include <tuple>
#include <utility>

#include "recording/recording_format.h"

namespace {

// What the duplicates are found by: identical blocks have the same digest, and of them
// the one found whole, then the earliest in the source, is kept. The rest is what the
// ordering needs, so the list is read once here and again only in order.
struct DuplicateKey {
  std::array<std::uint8_t, 16> digest;
  std::int64_t seconds;
  std::uint64_t offset;  // of the block's first piece
  std::uint64_t place;   // in the found list
  std::int32_t frameNumber;
  FoundHow how;
};

struct OrderKey {
  std::int64_t seconds;
  std::uint64_t offset;
  std::uint64_t place;
  std::int32_t frameNumber;
  FoundHow how;
};

// Among equal digests the lowest FoundHow value wins, so the order of its enumerators matters;
// place comes last to settle ties.
struct DuplicateOrder {
  bool operator()(const DuplicateKey& a, const DuplicateKey& b) const {
    return std::tie(a.digest, a.how, a.offset, a.place) < std::tie(b.digest, b.how, b.offset, b.place);
  }
};

struct RecordingOrder {
  bool operator()(const OrderKey& a, const OrderKey& b) const {
    return std::tie(a.seconds, a.frameNumber, a.how, a.offset, a.place) <
           std::tie(b.seconds, b.frameNumber, b.how, b.offset, b.place);
  }
};

bool Stopped(const std::atomic<bool>& stop, std::uint64_t step) {
  return step % 4096 == 0 && stop.load(std::memory_order_relaxed);
}

}  // namespace

ArrangeOutcome ArrangeRecordings(FoundList& found, const std::string& near, ArrangedRecordings& to,
                                 const std::atomic<bool>& stop, SortLimits limits) {
  ExternalSort<OrderKey, RecordingOrder> order(near, RecordingOrder{}, limits);
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  {
    ExternalSort<DuplicateKey, DuplicateOrder> duplicates(near, DuplicateOrder{}, limits);
    FoundBlock block;
    std::uint64_t step = 0;
    for (std::uint64_t place = 0; place < found.end(); ++step) {
      const std::uint64_t at = place;
      // The read moves place on to the next block, so at keeps this one's for the key.
      if (!found.read(at, block, &place)) return ArrangeOutcome::Failed;
      const DuplicateKey key{block.blockDigest, StampSeconds(block.stamp), block.pieces.front().offset, at,
                             block.stamp.frameNumber, block.how};
      if (!duplicates.add(key)) return ArrangeOutcome::Failed;
      if (Stopped(stop, step)) return ArrangeOutcome::Stopped;
    }
    // A stop and a failure both give false here; the flag tells them apart.
    if (!duplicates.sort(&stop)) return stop.load() ? ArrangeOutcome::Stopped : ArrangeOutcome::Failed;
    std::array<std::uint8_t, 16> previous{};
    DuplicateKey key{};
    // The first key has nothing before it, so it is kept whatever its digest.
    for (bool first = true; duplicates.next(key); first = false) {
      if (!first && key.digest == previous) {
        ++dropped;
        continue;
      }
      previous = key.digest;
      ++kept;
      if (!order.add({key.seconds, key.offset, key.place, key.frameNumber, key.how})) return ArrangeOutcome::Failed;
    }
    // The loop above also ends when the sorted keys cannot be read, which must not pass for the
    // end of the list.
    if (duplicates.failed()) return ArrangeOutcome::Failed;
  }
  if (!order.sort(&stop)) return stop.load() ? ArrangeOutcome::Stopped : ArrangeOutcome::Failed;
  if (!to.start(kept, dropped)) return ArrangeOutcome::Failed;

  FoundBlock previous;
  FoundBlock block;
  std::int64_t previousSeconds = 0;
  std::uint64_t inRecording = 0;
  OrderKey key{};
  for (std::uint64_t step = 1; order.next(key); ++step) {
    if (!found.read(key.place, block)) return ArrangeOutcome::Failed;
    bool startsNew = inRecording == 0 || inRecording >= kMaxFrameCount;
    bool sameFrame = false;
    if (!startsNew) {
      const std::int32_t number = block.stamp.frameNumber;
      const std::int32_t previousNumber = previous.stamp.frameNumber;
      sameFrame = number == previousNumber && key.seconds == previousSeconds;
      // After frame 8, frame 1 a second later starts a new recording, and so does frame 9 after
      // 601 seconds but not after 600. A second frame 8 with the same time stays in the recording.
      startsNew = (number <= previousNumber && !sameFrame) || key.seconds - previousSeconds > kRecordingGapSeconds;
    }
    if (startsNew) {
      if ((inRecording > 0 && !to.endRecording()) || !to.beginRecording()) return ArrangeOutcome::Failed;
      inRecording = 0;
    }
    if (!to.addBlock(block)) return stop.load() ? ArrangeOutcome::Stopped : ArrangeOutcome::Failed;
    ++inRecording;
    // Blocks with equal digests are already dropped, so two that share number and time here differ
    // in their bytes.
    if (sameFrame && !to.sameFrameDifferentBytes(previous, block)) return ArrangeOutcome::Failed;
    // Keeps this block for the next comparison, as the next read overwrites the other one.
    std::swap(previous, block);
    previousSeconds = key.seconds;
    if (Stopped(stop, step)) return ArrangeOutcome::Stopped;
  }
  if (order.failed()) return ArrangeOutcome::Failed;
  if (inRecording > 0 && !to.endRecording()) return ArrangeOutcome::Failed;
  return ArrangeOutcome::Done;
}
