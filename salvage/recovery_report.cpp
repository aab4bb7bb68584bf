/*
 * Turns the facts of a run and its found blocks into the text of the report and the lines of the
 * block lists. The functions only build strings and leave the writing to their callers, so the
 * report's head, pair lines and tail can be written one after another. Times of the run are worked
 * out here from seconds since 1970, without the system's time zone; times of frames come from
 * their recorded stamps.
 */
#include "salvage/recovery_report.h"

#include <cstdio>

#include "recording/recording_format.h"
#include "salvage/recording_split.h"

#ifndef VANTREL_VERSION
// Must be a string literal, since ReportHead joins it to its neighbours at compile time.
#define VANTREL_VERSION "unknown"
#endif

namespace {

// Each piece is written as offset+length with spaces between, as in "4096+32768 98304+32768", so
// that several pieces stay within one column of the comma-separated list.
std::string PiecesText(const FoundBlock& block) {
  std::string text;
  for (const BlockPiece& piece : block.pieces) {
    if (!text.empty()) text += ' ';
    text += std::to_string(piece.offset) + "+" + std::to_string(piece.length);
  }
  return text;
}

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Counts from 1 March of year 0 instead, which puts the leap day at the end of the counted year.
  // Day 0 becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, which comes out
  // as 1 January 1970.
  days += 719468;
  // Division truncates towards zero, so negative counts are shifted first to round down; dayOfEra
  // then stays within 0 to 146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, so 10 and 11 are January and February, which belong to the next
  // civil year; the last line adds that 1.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

const char* HowFoundText(FoundHow how) {
  switch (how) {
    case FoundHow::Whole: return "whole";
    case FoundHow::Joined: return "joined";
    case FoundHow::Partial: return "partial";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

// The columns must stay in the order in which BlockListLine writes its fields.
const char kBlockListHeader[] = "block,frame_number,date,time,how_found,source_offsets,picture_sha256\n";

std::string BlockListLine(std::uint64_t position, const FoundBlock& block) {
  return std::to_string(position) + "," + std::to_string(block.stamp.frameNumber) + "," + DateText(block.stamp) + "," +
         TimeText(block.stamp) + "," + HowFoundText(block.how) + "," + PiecesText(block) + "," +
         HexOf(block.pictureDigest) + "\n";
}

std::string FrameTimeText(const FoundBlock& block) { return StampText(&block.stamp); }

std::string UtcText(std::int64_t seconds) {
  // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, that is 1969-12-31
  // 23:59:59.
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t inDay = seconds - days * 86400;
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", year, month, day,
                static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
  return text;
}

// Every field is read as it stands, so the counts, recordings and finishing time must be filled in
// before the call.
std::string ReportHead(const ReportFacts& facts) {
  std::string text = "Vantrel recordings recovery report\n\n";
  text += "Program: " + facts.programName + " " VANTREL_VERSION "\n";
  text += "Started: " + UtcText(facts.started) + "\n";
  text += "Finished: " + UtcText(facts.finished) + "\n\n";
  text += "Source: " + facts.sourcePath + "\n";
  text += "Source size: " + std::to_string(facts.source.size) + " bytes\n";
  if (facts.source.isDevice) {
    // An empty model or serial is written out as not told, so that the line is not taken for a
    // cut-off one.
    text += "Device model: " + (facts.source.model.empty() ? std::string("not told") : facts.source.model) + "\n";
    text += "Device serial: " + (facts.source.serial.empty() ? std::string("not told") : facts.source.serial) + "\n";
  }
  text += "Bytes read: " + std::to_string(facts.bytesRead) + "\n";
  text += "SHA-256 of the bytes read, in source order: " + facts.sourceDigest + "\n";
  if (facts.unreadable.empty()) {
    text += "Unreadable ranges: none\n";
  } else {
    // After repeated errors the step over a bad place grows, so a range may end past
    // the last bad byte.
    text += "Unreadable ranges (byte offset, length), skipped and left out of the SHA-256:\n";
    for (const UnreadableRange& range : facts.unreadable) {
      text += "  " + std::to_string(range.first) + ", " + std::to_string(range.length) + "\n";
    }
  }
  text += "File system: " + DescribeLayout(facts.layout) + "\n\n";
  const RecoveryCounts& c = facts.counts;
  // Blocks are counted as they are found, so duplicates dropped later while arranging are still in
  // this sum.
  text += "Frames found: " + std::to_string(c.whole + c.joined + c.partial) + "\n";
  text += "  whole: " + std::to_string(c.whole) + "\n";
  text += "  joined from separate clusters: " + std::to_string(c.joined) + "\n";
  text += "  partial (picture incomplete; shown as far as it decodes): " + std::to_string(c.partial) + "\n";
  text += "Duplicates dropped (identical bytes found again): " + std::to_string(c.duplicatesDropped) + "\n";
  text += "Recordings written: " + std::to_string(c.recordings) + "\n";
  text += "Blocks written: " + std::to_string(c.blocksWritten) + "\n";
  for (const RecordingSummary& r : facts.recordings) {
    text += "  " + r.name + ": " + std::to_string(r.blocks) + " blocks, frames " + std::to_string(r.firstFrame) +
            " to " + std::to_string(r.lastFrame) + ", " + r.firstTime + " to " + r.lastTime + "\n";
  }
  return text;
}

std::string SameFramePairsHeading() {
  return "\nBlocks with the same frame number and time but different bytes (both kept):\n";
}

// The number and time are taken from the first block alone, because a pair has both in common.
std::string SameFramePairLine(const FoundBlock& first, const FoundBlock& second) {
  return "  frame " + std::to_string(first.stamp.frameNumber) + " " + FrameTimeText(first) + ": at " +
         PiecesText(first) + " and at " + PiecesText(second) + "\n";
}

std::string ReportTail() {
  // The block limit is fixed text while the gap comes from its constant, so a change to the limit
  // has to be repeated here.
  return "\nA recording never holds more than 65535 blocks; a new one starts where the frame numbers start again "
         "or the recorded clock steps on by more than " +
         std::to_string(kRecordingGapSeconds) + " seconds.\n";
}
