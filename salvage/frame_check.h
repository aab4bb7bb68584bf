#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/header_scan.h"

// The tests a run of bytes must pass before recovery takes it for a frame block. The
// magic alone is weak (an MPEG audio frame starts with the same two bytes), so a block
// counts only when its header is plausible in every field and its picture is whole.

// Latest year a recorder's clock can carry: the header stores the year minus 2000.
inline constexpr std::uint8_t kLatestYearByte = 99;

// The header's stamp when the 512 bytes at `header` could start a frame block: the
// magic, the loader's loadable-header rule, a date and time inside their ranges, a
// picture length of at least one byte that fits the block's body. Otherwise false.
bool HeaderStartsBlock(const std::uint8_t* header, BlockStamp& stamp);

// True when `picture` starts a JPEG stream: its start marker and the next marker's FF.
bool PictureStartsStream(const std::uint8_t* picture, std::size_t available);

// True when the `length` bytes at `picture` are one whole JPEG stream: the end marker
// is at the length and the decoder reads the stream to it without an error or a warning.
bool PictureIsWhole(const std::uint8_t* picture, std::uint32_t length);

// True when the `length`-byte picture ends with the end-of-image marker, the cheap
// test that comes before a decode.
inline bool EndsAtLength(const std::uint8_t* picture, std::uint32_t length) {
  return length >= 2 && picture[length - 2] == 0xFF && picture[length - 1] == 0xD9;
}
