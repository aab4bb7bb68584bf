#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recording/header_scan.h"
#include "recording/recording_format.h"

// Makes sample recordings: pictures that show their frame number over a moving
// pattern, headers with ascending dates and times, and an INDEX.CFG beside them.
// Used by the sample-recording command, the tests and the benchmarks.

// Ways a frame can be damaged on purpose.
enum class FrameDamage {
  None,
  WrongMagic,         // header starts with FB FF instead of FF FB
  NotJpeg,            // picture bytes that do not start a JPEG stream
  CutShort,           // picture stops at half its length (length field says so too)
  MiddleDamaged,      // bytes in the middle of the entropy data overwritten
  LengthAboveBuffer,  // JPEG length field 65,537
  LengthPastBlock,    // JPEG length field 300 bytes past the block's body, picture intact
};

struct RecordingSpec {
  int frames = 10;
  int width = 640;
  int height = 480;
  int quality = 85;
  // Noise over the pattern; more noise makes bigger pictures (about 25-60 KB at the default).
  int texture = 12;
  std::map<int, FrameDamage> damaged;
  // Bytes of a partial block appended after the last whole one.
  std::size_t partialBytes = 0;
  bool writeIndex = true;
  // Date and time of frame 0; each later frame is `secondsPerFrame` on.
  int year = 2010, month = 4, day = 2, hour = 15, minute = 30, second = 12;
  int secondsPerFrame = 1;
  // From frame i on, frame numbers go on from this number (a gap or a restart).
  std::map<int, std::int32_t> numbersFrom;
  // From frame i on, the clock is this many seconds later (earlier when negative),
  // added to any shift before it.
  std::map<int, long> clockShiftFrom;
};

// A JPEG picture showing `frameNumber`, at most `maxBytes` long (quality drops to fit);
// baseline, or progressive when asked.
std::vector<std::uint8_t> EncodeTestPicture(int frameNumber, int width, int height, int quality, int texture,
                                            std::size_t maxBytes = kFrameBodySize, bool progressive = false);

// The header fields of frame `index` of a recording made from `spec`.
FrameHeader TestFrameHeader(const RecordingSpec& spec, int index, std::uint32_t jpegLength);

// The stamp of a loadable block recorded `seconds` (0 or more) after 2010/04/02 15:30:00.
BlockStamp TestStampAt(int seconds);

// One whole block holding `header` and `picture` (at most 65,024 bytes), the rest zero.
FrameBlock MakeFrameBlock(const FrameHeader& header, const std::vector<std::uint8_t>& picture);

// The picture bytes of block `block` of `recording` (a whole recording's bytes): as many
// as its header's length says, at most a block body's worth.
std::vector<std::uint8_t> PictureBytes(const std::vector<std::uint8_t>& recording, std::uint32_t block);

// Writes the recording to `path` and, if asked, INDEX.CFG beside it with word 8 the
// last frame number. False on any write failure.
bool WriteRecording(const std::string& path, const RecordingSpec& spec);

// A recording of `frames` small plain pictures (64×48, no noise): quick to write and
// to read for tests about headers and windows rather than pictures.
RecordingSpec SmallRecordingSpec(int frames);

// Writes a 64-byte INDEX.CFG with `lastFrame` in word 8.
bool WriteIndexFile(const std::string& path, std::int32_t lastFrame);
