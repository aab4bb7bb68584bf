#include "salvage/recording_split.h"

#include <algorithm>
#include <tuple>

#include "recording/recording_format.h"

namespace {

// Which of two identical blocks is kept: the one found whole, then the earlier one.
bool Better(const FoundBlock& a, const FoundBlock& b) {
  return std::make_tuple(a.how, a.pieces.front().offset) < std::make_tuple(b.how, b.pieces.front().offset);
}

std::vector<bool> Duplicates(const std::vector<FoundBlock>& found) {
  std::vector<std::uint32_t> order(found.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (found[a].blockDigest != found[b].blockDigest) return found[a].blockDigest < found[b].blockDigest;
    return Better(found[a], found[b]);
  });
  std::vector<bool> dropped(found.size(), false);
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (found[order[i]].blockDigest == found[order[i - 1]].blockDigest) dropped[order[i]] = true;
  }
  return dropped;
}

}  // namespace

RecordingArrangement ArrangeRecordings(const std::vector<FoundBlock>& found) {
  RecordingArrangement arrangement;
  const std::vector<bool> dropped = Duplicates(found);
  std::vector<std::uint32_t> kept;
  std::vector<std::int64_t> seconds(found.size());
  for (std::uint32_t i = 0; i < found.size(); ++i) {
    seconds[i] = StampSeconds(found[i].stamp);
    if (dropped[i]) {
      ++arrangement.duplicatesDropped;
    } else {
      kept.push_back(i);
    }
  }
  std::sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::make_tuple(seconds[a], found[a].stamp.frameNumber, found[a].how, found[a].pieces.front().offset) <
           std::make_tuple(seconds[b], found[b].stamp.frameNumber, found[b].how, found[b].pieces.front().offset);
  });
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::uint32_t block = kept[k];
    bool startsNew = arrangement.recordings.empty() || arrangement.recordings.back().size() >= kMaxFrameCount;
    if (!startsNew) {
      const std::uint32_t previous = kept[k - 1];
      const std::int32_t number = found[block].stamp.frameNumber;
      const std::int32_t previousNumber = found[previous].stamp.frameNumber;
      const bool sameFrame = number == previousNumber && seconds[block] == seconds[previous];
      if (sameFrame) arrangement.sameFrameDifferentBytes.emplace_back(previous, block);
      startsNew = (number <= previousNumber && !sameFrame) || seconds[block] - seconds[previous] > kRecordingGapSeconds;
    }
    if (startsNew) arrangement.recordings.emplace_back();
    arrangement.recordings.back().push_back(block);
  }
  return arrangement;
}
