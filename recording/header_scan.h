#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/file_handle.h"
#include "recording/recording_format.h"

// The header scan: what each block's header says about the frame it holds, and the
// places where a recording is damaged, skips frame numbers or has its clock jump.

// What the scan keeps of one block: its header's fields, and whether they can be
// trusted to describe a frame.
struct BlockStamp : FrameHeader {
  // The loader reads a picture for this header (IsLoadableHeader) and it is not empty:
  // the frame shows. Stricter than the loader's rule by the empty picture alone, which
  // the loader reads but cannot show, so the marks call that block damaged.
  bool hasPicture = false;
  // The frame shows its header's texts but its picture does not decode: the picture's
  // bytes do not start a JPEG stream, or its headers do not parse. Known only to a read
  // that checks picture starts (StampReading::WithPictureStart); false otherwise.
  bool pictureUndecodable = false;
};

enum class MarkKind : std::uint8_t {
  Damaged,          // the frame does not show: wrong magic, no picture, or more than the player reads
  NumberJump,       // the frame number does not follow the previous frame's by one
  ClockBack,        // the recorded time goes backwards
  ClockJump,        // the recorded time jumps forward far beyond the usual interval
  LengthPastBlock,  // the frame shows, but its picture length runs into the next block
  PictureUndecodable,  // the texts show, over the previous picture: this one does not decode
};
inline constexpr std::size_t kMarkKindCount = 6;

// True when a stamp with a picture has one longer than its block's body: the player reads
// the rest from the next block's start.
bool LengthRunsPastBlock(const BlockStamp& stamp);

// Consecutive blocks of one kind, `first` to `last` inclusive (block indexes).
struct MarkRun {
  MarkKind kind = MarkKind::Damaged;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  // NumberJump: the previous good frame's number and the first block's own.
  std::int32_t fromNumber = 0;
  std::int32_t toNumber = 0;
  // ClockBack, ClockJump: the size of the first block's step, in seconds.
  std::int64_t clockSeconds = 0;
};

// A forward step counts as a jump when it is more than this many times the median
// interval, and never when it is this many seconds or less.
inline constexpr std::int64_t kClockJumpFactor = 10;
inline constexpr std::int64_t kClockJumpFloorSeconds = 10;

// The stamp of a block from its header bytes (at least the first 24).
BlockStamp StampFromHeader(const std::uint8_t* header);

// Seconds since 2000-01-01 00:00:00 of the stamp's date and time, or -1 when a field
// is out of range (month 0, hour 24, ...), so the time cannot be compared.
std::int64_t StampSeconds(const BlockStamp& stamp);

// Median of the forward steps between the recorded times of neighbouring good blocks.
std::int64_t MedianIntervalSeconds(const std::vector<BlockStamp>& stamps);

// The marks of a recording whose blocks carry `stamps`, in block order; none for a
// clean recording.
std::vector<MarkRun> FindMarks(const std::vector<BlockStamp>& stamps);

// How much of each block a reading of stamps looks at: the header alone, or also the
// start of the picture (one read of a page), enough to tell whether its headers parse.
enum class StampReading { HeadersOnly, WithPictureStart };
// The picture bytes a WithPictureStart reading looks at: with the header, one 4 KiB page.
inline constexpr std::uint32_t kPictureStartBytes = 4096 - kFrameHeaderSize;

// Reads the headers of blocks `first` to `first + count - 1` with positioned reads and
// appends their stamps; stops early at a read that fails or comes short (the file was
// cut) or when `stop` is set. Returns the number of stamps appended.
std::uint32_t ReadBlockStamps(const FileHandle& file, std::uint32_t first, std::uint32_t count,
                              std::vector<BlockStamp>& stamps, const std::atomic<bool>& stop,
                              StampReading reading = StampReading::HeadersOnly);

// Every block's stamp and the marks, as far as the file could be read.
struct HeaderScan {
  std::vector<BlockStamp> stamps;
  std::vector<MarkRun> marks;
};

// Scans the first `blockCount` blocks of `file` (at most 65,535) in one go, picture
// starts included.
HeaderScan ScanHeaders(const FileHandle& file, std::uint32_t blockCount);
