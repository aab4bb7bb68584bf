#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recording/header_scan.h"

// Finding the frames of a recording by their recorded time. Only good blocks whose
// date and time can be read take part: a damaged block, or one whose fields are out of
// range, never matches and is passed over as if it were not there.
//
// Where the clock went back the same time occurs more than once: an occurrence of a
// time is a frame at or after it whose previous frame is before it, or the first frame
// when that is at or after it. The first occurrence is therefore the first frame, in
// file order, recorded at or after the time.

// Where a searched time lies against the recording's recorded times.
enum class TimePlace {
  Found,           // at or after some frame's time and not before the first frame's
  BeforeFirst,     // before the first frame's time: the first frame is the answer
  AfterLast,       // after every frame's time: the last frame stands in
  NoRecordedTime,  // no frame has a readable time
};

// A block and the stamp it carries.
struct StampedBlock {
  std::uint32_t block = 0;
  BlockStamp stamp;
};

// The answer to one searched time.
struct TimeSearch {
  TimePlace place = TimePlace::NoRecordedTime;
  // Every occurrence of the time, in file order.
  std::vector<std::uint32_t> occurrences;
  // The first and the last frame, in file order, that have a readable time.
  std::optional<StampedBlock> first;
  std::optional<StampedBlock> last;
  // False when blocks the scan had not reached were only probed: a clock going back
  // between two probes can hide occurrences there.
  bool everyHeaderRead = true;
};

// Reads one block's stamp; nothing when the read fails or comes short (the file ends).
using StampReader = std::function<std::optional<BlockStamp>(std::uint32_t block)>;

// Seconds since 2000-01-01 00:00:00 of a recorded date and time (year 2000-2255), as
// StampSeconds counts them; -1 when a field is out of range.
std::int64_t RecordedSeconds(int year, int month, int day, int hour, int minute, int second);

// Searches `stamps`, the stamps of every block of a recording, for `seconds`.
TimeSearch SearchRecordedTime(const std::vector<BlockStamp>& stamps, std::int64_t seconds);

// Searches a recording of `blockCount` blocks of which `stamps` holds the first ones'
// stamps, reading the rest through `read`: the probes of a binary search while the
// times read rise with the block, and every remaining header as soon as one does not,
// in which case those stamps are appended to `stamps`. A clock that goes back only
// between two probes is not seen.
TimeSearch SearchRecordedTime(std::vector<BlockStamp>& stamps, std::uint32_t blockCount, const StampReader& read,
                              std::int64_t seconds);

// The frame to show for a search after `repeats` earlier Go's with the same time: the
// occurrences in turn, from the first again after the last; the last frame when the
// time is after every frame's. Nothing when no frame has a time.
std::optional<std::uint32_t> ShownBlock(const TimeSearch& search, std::uint32_t repeats);
