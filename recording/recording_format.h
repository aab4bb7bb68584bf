#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Layout of a recording: a plain sequence of 65,536-byte frame blocks, each a
// 512-byte header followed by one JPEG picture, and the INDEX.CFG beside it.

inline constexpr std::size_t kFrameBlockSize = 65536;
inline constexpr std::size_t kFrameHeaderSize = 512;
// Bytes of a block after its header; a record-file block carries this many from FrameBuffer.
inline constexpr std::size_t kFrameBodySize = kFrameBlockSize - kFrameHeaderSize;
// Only the first 24 header bytes carry fields the player reads.
inline constexpr std::size_t kFrameHeaderFieldBytes = 24;
// First 16-bit word of every valid header (bytes FF FB in file order).
inline constexpr std::uint16_t FrameMagic = 0xFBFF;
inline constexpr std::uint32_t kMaxFrameCount = 65535;
inline constexpr std::size_t kIndexFileSize = 64;
inline constexpr std::size_t kIndexLastFrameWord = 8;
inline constexpr std::size_t kIndexFrameCountWord = 10;

// What the date and time texts show for a frame whose header could not be read.
inline constexpr const char* kDatePlaceholder = "----/--/--";
inline constexpr const char* kTimePlaceholder = "--:--:--";

// Numbered names (captures, exported videos) run from 1 to this.
inline constexpr int kLastNameNumber = 999;

// One 65,536-byte block as it lies in the file.
using FrameBlock = std::array<std::uint8_t, kFrameBlockSize>;

// The 16 signed little-endian words of INDEX.CFG; word 10 holds FrameCount in memory.
using IndexTable = std::array<std::int32_t, 16>;

// The fields of a frame header that the player reads.
struct FrameHeader {
  std::uint16_t magic = 0;
  std::int32_t frameNumber = 0;
  std::uint32_t jpegLength = 0;
  std::uint8_t year = 0;  // year minus 2000
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
};

// Assembles the header fields from the first 24 bytes of a block, little-endian.
FrameHeader ParseFrameHeader(const std::uint8_t* bytes);

// Writes the header fields into the first 24 bytes of a 512-byte header, the rest untouched.
void WriteFrameHeader(const FrameHeader& header, std::uint8_t* bytes);

// True when the header's first word is FrameMagic.
bool IsValidHeader(const FrameHeader& header);

// Whether a picture is read for this header: the magic is right and the picture length
// fits a whole block. A length of 0 passes, and so does one past the block's body, whose
// picture then runs into the next block's header.
bool IsLoadableHeader(const FrameHeader& header);

// The position slider stands for two frames a step: the position that shows `frame`,
// and the slider's maximum for a recording of `frame` blocks.
int SliderPositionOf(std::uint32_t frame);
// The frame slider position `position` loads.
std::int64_t FrameAtSliderPosition(int position);

// Byte offset of block `index`.
std::uint64_t FrameBlockOffset(std::uint32_t index);

// Whole blocks in a file of `fileSize` bytes; a file of 4 GiB or more counts as 65,535.
std::uint32_t FrameCount(std::uint64_t fileSize);

// "20" + year "/" month "/" day, each byte as v/10 then v%10 (123 renders as 123).
std::string DateText(const FrameHeader& header);
// hour ":" minute ":" second, rendered like DateText.
std::string TimeText(const FrameHeader& header);
// year month day "_" hour minute second "_", e.g. 100402_153012_.
std::string CaptureBaseName(const FrameHeader& header);
// "2010/04/02 15:30:12": the date text, a blank and the time text of `header`; with no
// header, the placeholders "----/--/-- --:--:--".
std::string StampText(const FrameHeader* header);

// prefix + n + suffix for the first n in 1..kLastNameNumber that `take` accepts (it saves
// the file, or finds the name free), trying each in turn; empty when none is accepted.
std::string FirstNumberedName(const std::string& prefix, const std::string& suffix,
                              const std::function<bool(const std::string& name)>& take);

// Where the index file of the recording at `recordingPath` lies: the directory part of
// the path, trailing separator included, followed by "INDEX.CFG".
std::string IndexPathFor(const std::string& recordingPath);

// Lays up to 64 bytes of INDEX.CFG over `table`; bytes the file does not reach keep their values.
void ReadIndexWords(const std::uint8_t* bytes, std::size_t size, IndexTable& table);
