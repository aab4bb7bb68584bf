#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/avi_layout.h"
#include "recording/header_scan.h"
#include "export/sha256.h"

// The texts written beside an exported video: its subtitles, its frame list, its
// checksum list and its manifest.

enum class BlockOutcome {
  Exported,
  SkippedDamagedHeader,  // wrong magic, or a picture length the block cannot hold
  ExportedNotDecoding,   // in the video as stored, but its picture does not decode
  ExportedDecodesInPart, // in the video as stored; the decoder warned: cut short or damaged
};

// One block of the exported range.
struct BlockRecord {
  std::uint32_t index = 0;
  BlockStamp stamp;
  BlockOutcome outcome = BlockOutcome::Exported;
  Sha256Digest pictureDigest{};  // of the picture bytes; exported blocks only
};

// The frame list's words for an outcome.
std::string OutcomeText(BlockOutcome outcome);

// A subtitle time, "HH:MM:SS,mmm", from milliseconds.
std::string SubtitleTime(std::uint64_t milliseconds);

// One cue for each exported block, in order, shown while its frame is: the frame
// number and the recorded date and time.
std::string SubtitleText(const std::vector<BlockRecord>& blocks, const AviStreamInfo& stream);

// One line a block after a heading line: index, frame number, date, time, block offset,
// picture length, the picture's SHA-256 and the outcome. A damaged header's fields stay empty.
std::string FrameListText(const std::vector<BlockRecord>& blocks);

// The comment lines that open the checksum list of an export with an annotated copy:
// which file is the original and which is made from it. `sha256sum -c` skips them.
std::string AnnotatedChecksumsHeading(const std::string& videoName, const std::string& annotatedName);

// How the annotated copy is made, in words that follow a colon (no final stop).
std::string AnnotatedCopyHowMade();

// One line of a checksum list in the form `sha256sum -c` reads: the digest, two blanks,
// the file's name. A name holding a backslash or a line break is escaped as sha256sum does.
std::string ChecksumLine(const Sha256Digest& digest, const std::string& fileName);

// What the manifest tells about one export.
struct ManifestFacts {
  std::string videoName;
  std::string annotatedName;  // the annotated copy's, when there is one
  std::string checksumsName;  // the checksum list's, which the manifest tells how to check on Windows
  std::string sourceName;
  std::uint64_t sourceSize = 0;
  Sha256Digest sourceDigest{};
  bool hasIndexFile = false;
  Sha256Digest indexDigest{};
  BlockRecord first;  // the range's first and last blocks
  BlockRecord last;
  std::uint32_t exported = 0;
  std::uint32_t skipped = 0;
  AviStreamInfo stream;
  std::string program;     // name and version
  std::string exportedAt;  // the computer's date and time of the export
};

// The plain-text manifest, one fact a line.
std::string ManifestText(const ManifestFacts& facts);
