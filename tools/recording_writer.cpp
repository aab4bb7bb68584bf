/*
 * Builds sample recordings as a run of fixed-size blocks, each holding a header and a JPEG, from
 * nothing but a spec. For each frame, pixels are drawn, encoded, damaged if the spec says so, then
 * given a header whose length field may deliberately disagree with the picture, and written out at
 * once. Noise and clock values are computed from the frame index, never from random or current
 * time, so the same spec gives the same pixels and headers on every run. Picture, stamp, header
 * and block helpers can also be called alone, as they share no mutable state.
 */
#include "tools/recording_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "recording/open_recording.h"

namespace {

// 3x5 digit shapes, one bit a cell, rows top to bottom.
constexpr std::uint16_t kDigits[10] = {
    0x7B6F, 0x2492, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF,
};

// Bit 14 is the top left cell and bit 0 the bottom right: col 1, row 2 reads bit 14 - 7 = 7.
// Callers must keep digit in 0-9, col in 0-2 and row in 0-4.
bool DigitCell(int digit, int col, int row) {
  const int bit = 14 - (row * 3 + col);
  return (kDigits[digit] >> bit) & 1;
}

// Small deterministic noise, so pictures have texture and a realistic size.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Returns packed RGB, three bytes a pixel with no row padding, which is the layout Encode steps
// through. frameNumber must be 0 or more, since a minus sign has no digit shape.
std::vector<std::uint8_t> RenderPixels(int frameNumber, int width, int height, int texture) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  const std::string digits = std::to_string(frameNumber);
  // A cell is 30 pixels at height 480 and 3 at height 48; the floor of 2 keeps digits visible in
  // tiny pictures.
  const int cell = std::max(2, height / 16);
  const int textX = width / 10, textY = height / 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int shift = frameNumber * 7;
      int r = (x + shift) % 256;
      int g = (y * 2 + shift) % 256;
      int b = ((x + y) / 2 + 64) % 256;
      const int n = static_cast<int>(Hash(static_cast<std::uint32_t>((y * width + x) * 31 + frameNumber)) % 256);
      // Scales noise of 0-255 to about plus or minus texture: 12 gives -12 to 11, and 0 gives
      // none. One jitter for all three channels changes brightness rather than hue.
      const int jitter = (n - 128) * texture / 128;
      r += jitter;
      g += jitter;
      b += jitter;
      // The frame number in large white digits.
      const int cx = (x - textX) / cell, cy = (y - textY) / cell;
      // The x and y tests are needed because division rounds toward zero, so pixels just left of
      // or above the text would otherwise land in cell 0.
      if (x >= textX && y >= textY && cy < 5) {
        // Each digit takes four columns, the fourth being the gap. At width 640, x = 184 gives cx
        // = 4, so column 0 of the second digit.
        const int d = cx / 4, col = cx % 4;
        if (d < static_cast<int>(digits.size()) && col < 3 && DigitCell(digits[d] - '0', col, cy)) r = g = b = 255;
      }
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // Jitter can push a channel below 0 or above 255; without the clamp the cast would wrap dark
      // pixels to bright ones.
      p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& rgb, int width, int height, int quality,
                                 bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // the pictures are made here, so an error is a bug: exit is fine
  jpeg_create_compress(&cinfo);
  // Starting from null makes the library allocate the buffer and grow it as needed.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Defaults depend on in_color_space, so it is set first; quality and progression then override
  // them, and all must be settled before compression starts.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // out and outSize are final only after jpeg_finish_compress. Destroying the compressor does not
  // release this buffer, hence the separate free.
  std::vector<std::uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

bool WriteAll(std::ofstream& out, const void* data, std::size_t size) {
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

std::vector<std::uint8_t> EncodeTestPicture(int frameNumber, int width, int height, int quality, int texture,
                                            std::size_t maxBytes, bool progressive) {
  const auto rgb = RenderPixels(frameNumber, width, height, texture);
  std::vector<std::uint8_t> jpeg = Encode(rgb, width, height, quality, progressive);
  // The pixels are drawn once and only re-encoded. A start of 85 goes 75, 65 and so on, with 5 as
  // the last try.
  while (jpeg.size() > maxBytes && quality > 10) {
    quality -= 10;
    jpeg = Encode(rgb, width, height, quality, progressive);
  }
  return jpeg;
}

// The date is fixed, so seconds must stay below 30600 (midnight). For example, 1805 gives 30 + 30
// = 60 minutes, which carries to 16:00:05.
BlockStamp TestStampAt(int seconds) {
  BlockStamp stamp;
  stamp.magic = FrameMagic;
  stamp.year = 10;
  stamp.month = 4;
  stamp.day = 2;
  stamp.hour = static_cast<std::uint8_t>(15 + (30 + seconds / 60) / 60);
  stamp.minute = static_cast<std::uint8_t>((30 + seconds / 60) % 60);
  stamp.second = static_cast<std::uint8_t>(seconds % 60);
  stamp.hasPicture = true;
  return stamp;
}

FrameHeader TestFrameHeader(const RecordingSpec& spec, int index, std::uint32_t jpegLength) {
  // Seconds since midnight of the start date, which may turn negative after a backward clock
  // shift.
  long long total =
      spec.second + 60LL * (spec.minute + 60LL * spec.hour) + static_cast<long long>(index) * spec.secondsPerFrame;
  for (const auto& [from, shift] : spec.clockShiftFrom) {
    if (from <= index) total += shift;
  }
  // Plain division rounds toward zero; rounding down keeps inDay within 0-86399. A total of -10
  // gives day -1 and 86390, or 23:59:50 the day before.
  const auto floorDiv = [](long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); };
  const long long days = floorDiv(total, 86400);
  const long long inDay = total - days * 86400;
  std::int32_t number = index;
  // upper_bound finds the first entry past index, so the one before it is the latest that applies.
  // With 5 mapped to 100, frame 7 is numbered 102; with no entry at or before index, the number is
  // the index.
  const auto restart = spec.numbersFrom.upper_bound(index);
  if (restart != spec.numbersFrom.begin()) {
    const auto& [from, value] = *std::prev(restart);
    number = value + (index - from);
  }
  FrameHeader h;
  h.magic = FrameMagic;
  h.frameNumber = number;
  h.jpegLength = jpegLength;
  h.year = static_cast<std::uint8_t>(spec.year - 2000);
  h.month = static_cast<std::uint8_t>(spec.month);
  h.day = static_cast<std::uint8_t>(spec.day + days);
  h.hour = static_cast<std::uint8_t>(inDay / 3600);
  h.minute = static_cast<std::uint8_t>(inDay / 60 % 60);
  h.second = static_cast<std::uint8_t>(inDay % 60);
  return h;
}

FrameBlock MakeFrameBlock(const FrameHeader& header, const std::vector<std::uint8_t>& picture) {
  FrameBlock block{};
  WriteFrameHeader(header, block.data());
  // An empty picture has no bytes to copy, and may have no buffer either.
  if (!picture.empty()) {
    std::memcpy(block.data() + kFrameHeaderSize, picture.data(), std::min(picture.size(), kFrameBodySize));
  }
  return block;
}

std::vector<std::uint8_t> PictureBytes(const std::vector<std::uint8_t>& recording, std::uint32_t block) {
  const std::uint8_t* at = recording.data() + FrameBlockOffset(block);
  // The length field may be damaged on purpose, so it is capped to keep the copy inside the block.
  // The caller must pass a block that lies wholly within the recording.
  const std::size_t length = std::min<std::size_t>(ParseFrameHeader(at).jpegLength, kFrameBodySize);
  return std::vector<std::uint8_t>(at + kFrameHeaderSize, at + kFrameHeaderSize + length);
}

bool WriteIndexFile(const std::string& path, std::int32_t lastFrame) {
  // Bytes are stored lowest first on any host: 0x1234 becomes 34 12 00 00. The cast to unsigned
  // makes -1 four FF bytes.
  std::uint8_t bytes[kIndexFileSize] = {};
  for (int i = 0; i < 4; ++i)
    bytes[kIndexLastFrameWord * 4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(lastFrame) >> (8 * i));
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  return out && WriteAll(out, bytes, sizeof bytes);
}

bool WriteRecording(const std::string& path, const RecordingSpec& spec) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (int i = 0; i < spec.frames; ++i) {
    std::vector<std::uint8_t> picture = EncodeTestPicture(i, spec.width, spec.height, spec.quality, spec.texture);
    const auto it = spec.damaged.find(i);
    const FrameDamage damage = it == spec.damaged.end() ? FrameDamage::None : it->second;
    std::uint32_t length = static_cast<std::uint32_t>(picture.size());
    // Damage is applied before the header is built because CutShort must also change the length.
    // The two length cases alter only the field and leave the picture whole.
    switch (damage) {
      case FrameDamage::None: break;
      case FrameDamage::WrongMagic: break;
      case FrameDamage::NotJpeg:
        for (std::size_t k = 0; k < picture.size(); ++k) picture[k] = static_cast<std::uint8_t>('A' + k % 26);
        break;
      case FrameDamage::CutShort:
        picture.resize(picture.size() / 2);
        length = static_cast<std::uint32_t>(picture.size());
        break;
      case FrameDamage::MiddleDamaged:
        // Overwrites 64 bytes from the midpoint, keeping size and length field unchanged, so only
        // the picture data gives the damage away.
        for (std::size_t k = picture.size() / 2; k < picture.size() / 2 + 64; ++k)
          picture[k] = static_cast<std::uint8_t>(Hash(static_cast<std::uint32_t>(k)));
        break;
      case FrameDamage::LengthAboveBuffer: length = kFrameBlockSize + 1; break;
      case FrameDamage::LengthPastBlock: length = kFrameBodySize + 300; break;
    }
    FrameHeader header = TestFrameHeader(spec, i, length);
    // Set after TestFrameHeader, which always fills in the valid magic.
    if (damage == FrameDamage::WrongMagic) header.magic = 0xFFFB;
    const FrameBlock block = MakeFrameBlock(header, picture);
    if (!WriteAll(out, block.data(), block.size())) return false;
  }
  if (spec.partialBytes > 0) {
    const std::vector<std::uint8_t> tail(spec.partialBytes, 0xAB);
    if (!WriteAll(out, tail.data(), tail.size())) return false;
  }
  // Closing flushes buffered bytes, so a late failure such as a full disk shows up in the check
  // below.
  out.close();
  if (!out) return false;
  if (!spec.writeIndex) return true;
  return WriteIndexFile(IndexPathFor(path), spec.frames - 1);
}

RecordingSpec SmallRecordingSpec(int frames) {
  RecordingSpec spec;
  spec.frames = frames;
  spec.width = 64;
  spec.height = 48;
  spec.texture = 0;
  return spec;
}
