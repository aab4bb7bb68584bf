#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/card_layout.h"
#include "salvage/found_block.h"
#include "salvage/recovery_progress.h"
#include "salvage/source_device.h"
#include "salvage/source_stream.h"

// The texts recovery writes beside the recordings: the block list of each recording
// (RECOVERED_NN.csv) and the report of the whole run (recover-report.txt).

// The words for how a block was found, as the block list writes them.
const char* HowFoundText(FoundHow how);

// The block list of one recording: this header line, then one line per block in output
// order: its place, frame number, date, time, how found, source pieces, picture SHA-256.
extern const char kBlockListHeader[];
std::string BlockListLine(std::uint64_t position, const FoundBlock& block);

// A frame's recorded date and time, as the report writes them.
std::string FrameTimeText(const FoundBlock& block);

// "2026-12-25 21:12:16 UTC" for a time in seconds since 1970 (UTC).
std::string UtcText(std::int64_t secondsSince1970);

// One recording written, as the report lists it.
struct RecordingSummary {
  std::string name;  // RECOVERED_NN
  std::uint64_t blocks = 0;
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::string firstTime;  // FrameTimeText of its first block
  std::string lastTime;   // and of its last
};

struct ReportFacts {
  std::string programName;
  std::string sourcePath;
  SourceFacts source;
  std::uint64_t bytesRead = 0;
  std::string sourceDigest;
  std::vector<UnreadableRange> unreadable;
  CardLayout layout;
  RecoveryCounts counts;
  std::vector<RecordingSummary> recordings;
  std::int64_t started = 0;                 // seconds since 1970, UTC
  std::int64_t finished = 0;
};

// The report of a run is its head, then the lines of the blocks with the same frame
// number and time but different bytes, when there are any (a heading, then a line for
// each pair), then its tail.
std::string ReportHead(const ReportFacts& facts);
std::string SameFramePairsHeading();
std::string SameFramePairLine(const FoundBlock& first, const FoundBlock& second);
std::string ReportTail();
