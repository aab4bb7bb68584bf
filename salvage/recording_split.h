#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "salvage/external_sort.h"
#include "salvage/found_block.h"
#include "salvage/found_list.h"

// Puts the blocks found back into recordings: in the order of their recorded time and
// frame number, one recording for each run of rising frame numbers, split where the
// numbers start again or the clock jumps. The blocks are sorted on files beside the
// output, so the memory this takes does not grow with the card.

// A step of the recorded clock larger than this starts a new recording, even with the
// frame numbers still rising: the recorder was off in between.
inline constexpr std::int64_t kRecordingGapSeconds = 10 * 60;

// Where the arranged blocks go, recording by recording. Each call's false ends the
// arrangement.
class ArrangedRecordings {
 public:
  virtual ~ArrangedRecordings() = default;
  // Before the first recording: how many blocks come, and how many identical blocks were
  // dropped because an earlier or whole copy was kept.
  virtual bool start(std::uint64_t blocks, std::uint64_t duplicatesDropped) = 0;
  virtual bool beginRecording() = 0;
  // The recording's next block; at most 65,535 come between a begin and its end.
  virtual bool addBlock(const FoundBlock& block) = 0;
  virtual bool endRecording() = 0;
  // Two kept blocks, each given to addBlock, with the same frame number and time but
  // different bytes; called after the second one's addBlock.
  virtual bool sameFrameDifferentBytes(const FoundBlock& first, const FoundBlock& second) = 0;
};

enum class ArrangeOutcome { Done, Failed, Stopped };

// Arranges every block of `found` into `to`. Sorting files are made in the folder of
// `near`, within `limits`. Failed when a sorting file or the list could not be written or
// read, or `to` refused a call.
ArrangeOutcome ArrangeRecordings(FoundList& found, const std::string& near, ArrangedRecordings& to,
                                 const std::atomic<bool>& stop, SortLimits limits = {});
