#include "handover/recording_facts.h"

#include <algorithm>

std::string RecordedText(const BlockStamp& stamp) { return DateText(stamp) + " " + TimeText(stamp); }

RecordingFacts FactsOf(const std::vector<BlockStamp>& stamps) {
  RecordingFacts facts;
  facts.blocks = static_cast<std::uint32_t>(stamps.size());
  std::int64_t previous = -1;
  for (std::uint32_t i = 0; i < stamps.size(); ++i) {
    if (!stamps[i].hasPicture) continue;
    ++facts.goodFrames;
    if (facts.firstBlock < 0) facts.firstBlock = i;
    facts.lastBlock = i;
    // A time with a field out of range cannot be compared: it starts the steps again.
    const std::int64_t seconds = StampSeconds(stamps[i]);
    if (seconds >= 0 && previous >= 0) facts.steps.push_back({i, seconds - previous});
    if (seconds >= 0) previous = seconds;
  }
  if (facts.firstBlock >= 0) {
    facts.firstRecorded = RecordedText(stamps[static_cast<std::size_t>(facts.firstBlock)]);
    facts.lastRecorded = RecordedText(stamps[static_cast<std::size_t>(facts.lastBlock)]);
  }
  if (!facts.steps.empty()) {
    std::vector<std::int64_t> sorted;
    for (const ClockStep& step : facts.steps) sorted.push_back(step.seconds);
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest step with at least that share of the steps at or below it.
    const auto at = [&sorted](std::size_t quarter) {
      const std::size_t rank = (sorted.size() * quarter + 3) / 4;
      return sorted[rank == 0 ? 0 : rank - 1];
    };
    facts.minSeconds = sorted.front();
    facts.lowerQuartileSeconds = at(1);
    facts.medianSeconds = at(2);
    facts.upperQuartileSeconds = at(3);
    facts.maxSeconds = sorted.back();
  }
  return facts;
}
