#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

inline constexpr const char* kDatePlaceholder = "----/--/--";
inline constexpr const char* kTimePlaceholder = "--:--:--";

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

// Lays up to 64 bytes of INDEX.CFG over `table`; bytes the file does not reach keep their values.
void ReadIndexWords(const std::uint8_t* bytes, std::size_t size, IndexTable& table);
