#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/card_layout.h"
#include "salvage/found_block.h"
#include "salvage/recording_split.h"
#include "salvage/recovery.h"
#include "salvage/source_device.h"
#include "salvage/source_stream.h"

// The texts recovery writes beside the recordings: the block list of each recording
// (RECOVERED_NN.csv) and the report of the whole run (recover-report.txt).

// The words for how a block was found, as the block list writes them.
const char* HowFoundText(FoundHow how);

// The block list of one recording: a header line, then one line per block in output
// order: its place, frame number, date, time, how found, source pieces, picture SHA-256.
std::string BlockListText(const std::vector<FoundBlock>& found, const std::vector<std::uint32_t>& recording);

// "2026-12-25 21:12:16 UTC" for a time in seconds since 1970 (UTC).
std::string UtcText(std::int64_t secondsSince1970);

struct ReportFacts {
  std::string programName;
  std::string sourcePath;
  SourceFacts source;
  std::uint64_t bytesRead = 0;
  std::string sourceDigest;
  std::vector<UnreadableRange> unreadable;
  CardLayout layout;
  RecoveryCounts counts;
  std::vector<std::string> recordingNames;  // RECOVERED_NN, one per recording
  std::int64_t started = 0;                 // seconds since 1970, UTC
  std::int64_t finished = 0;
};

// The report of a run.
std::string ReportText(const ReportFacts& facts, const std::vector<FoundBlock>& found,
                       const RecordingArrangement& arrangement);
