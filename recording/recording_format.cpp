/*
 * Turns the raw bytes of a recording and its INDEX.CFG into header fields, block counts, offsets,
 * slider positions and display text, and writes a header back to bytes. It opens no file and keeps
 * no state: callers pass in bytes or numbers and get values back. Text functions work on a header
 * already parsed, and parsing checks nothing, so validity has to be asked for separately.
 */
#include "recording/recording_format.h"

#include <algorithm>

#include "recording/file_system.h"

namespace {

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t ReadU32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteU32(std::uint32_t v, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The recorder's rendering of a byte: v/10 followed by v%10, so 7 -> "07", 123 -> "123".
void AppendField(std::string& out, std::uint8_t v) {
  out += std::to_string(v / 10);
  out += std::to_string(v % 10);
}

}  // namespace

FrameHeader ParseFrameHeader(const std::uint8_t* bytes) {
  FrameHeader h;
  h.magic = ReadU16(bytes);
  // Bytes 2, 3, 12 and 16 are skipped here, as they are in WriteFrameHeader; the two must keep the
  // same offsets.
  h.frameNumber = static_cast<std::int32_t>(ReadU32(bytes + 4));
  h.jpegLength = ReadU32(bytes + 8);
  h.year = bytes[13];
  h.month = bytes[14];
  h.day = bytes[15];
  h.hour = bytes[17];
  h.minute = bytes[18];
  h.second = bytes[19];
  return h;
}

void WriteFrameHeader(const FrameHeader& header, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(header.magic);
  bytes[1] = static_cast<std::uint8_t>(header.magic >> 8);
  WriteU32(static_cast<std::uint32_t>(header.frameNumber), bytes + 4);
  WriteU32(header.jpegLength, bytes + 8);
  bytes[13] = header.year;
  bytes[14] = header.month;
  bytes[15] = header.day;
  bytes[17] = header.hour;
  bytes[18] = header.minute;
  bytes[19] = header.second;
}

bool IsValidHeader(const FrameHeader& header) { return header.magic == FrameMagic; }

bool IsLoadableHeader(const FrameHeader& header) {
  return IsValidHeader(header) && header.jpegLength <= kFrameBlockSize;
}

// The division drops the odd frame: 6 and 7 both give position 3, which FrameAtSliderPosition
// turns back into 6.
int SliderPositionOf(std::uint32_t frame) { return static_cast<int>(frame / 2); }

std::int64_t FrameAtSliderPosition(int position) { return static_cast<std::int64_t>(position) * 2; }

// Widened before multiplying, so an index of 65,536 does not wrap to offset 0 where size_t has 32
// bits.
std::uint64_t FrameBlockOffset(std::uint32_t index) { return static_cast<std::uint64_t>(index) * kFrameBlockSize; }

std::uint32_t FrameCount(std::uint64_t fileSize) {
  // The size is taken as 32 bits; anything from 4 GiB up counts as 4 GiB - 1.
  const std::uint64_t size32 = fileSize > 0xFFFFFFFFull ? 0xFFFFFFFFull : fileSize;
  // A trailing partial block is not counted: 200,000 bytes give 3 blocks.
  return static_cast<std::uint32_t>(size32 / kFrameBlockSize);
}

std::string DateText(const FrameHeader& header) {
  std::string s = "20";
  AppendField(s, header.year);
  s += '/';
  AppendField(s, header.month);
  s += '/';
  AppendField(s, header.day);
  return s;
}

std::string TimeText(const FrameHeader& header) {
  std::string s;
  AppendField(s, header.hour);
  s += ':';
  AppendField(s, header.minute);
  s += ':';
  AppendField(s, header.second);
  return s;
}

std::string CaptureBaseName(const FrameHeader& header) {
  std::string s;
  AppendField(s, header.year);
  AppendField(s, header.month);
  AppendField(s, header.day);
  s += '_';
  AppendField(s, header.hour);
  AppendField(s, header.minute);
  AppendField(s, header.second);
  s += '_';
  return s;
}

std::string StampText(const FrameHeader* header) {
  if (header == nullptr) return std::string(kDatePlaceholder) + " " + kTimePlaceholder;
  return DateText(*header) + " " + TimeText(*header);
}

std::string FirstNumberedName(const std::string& prefix, const std::string& suffix,
                              const std::function<bool(const std::string& name)>& take) {
  for (int n = 1; n <= kLastNameNumber; ++n) {
    std::string name = prefix + std::to_string(n) + suffix;
    // Stops at the first acceptance, so a `take` that saves the file does so once.
    if (take(name)) return name;
  }
  return {};
}

std::string IndexPathFor(const std::string& recordingPath) {
  // Either separator ends the directory part; a bare file name leaves it empty, giving a relative
  // "INDEX.CFG".
  const auto slash = recordingPath.find_last_of(std::string("/") + kPathSeparator);
  const std::string dir = slash == std::string::npos ? std::string() : recordingPath.substr(0, slash + 1);
  return dir + "INDEX.CFG";
}

void ReadIndexWords(const std::uint8_t* bytes, std::size_t size, IndexTable& table) {
  // The file's bytes land over the table's bytes, so a word cut short by the end
  // of a short file keeps its upper bytes.
  const std::size_t n = std::min(size, kIndexFileSize);
  for (std::size_t i = 0; i < n; ++i) {
    const int shift = 8 * static_cast<int>(i % 4);
    auto word = static_cast<std::uint32_t>(table[i / 4]);
    // Replaces one byte of the word: i = 5 clears and sets bits 8 to 15 of word 1. Bytes 40 to 43
    // land on the word that holds FrameCount, so the count must be set after this call.
    word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
    table[i / 4] = static_cast<std::int32_t>(word);
  }
}
