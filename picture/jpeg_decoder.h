#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest picture side the decoder accepts, and the largest pixel count. A real
// recorder picture is 640x480; a damaged header can claim up to 65,500 on a side,
// which must not turn into gigabytes of pixels.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr std::int64_t kMaxPicturePixels = 16 * 1024 * 1024;
// Scans a progressive stream may have before it is refused: a damaged stream can
// repeat scans without end, each costing a pass over the whole picture.
inline constexpr int kMaxPictureScans = 256;

// 32-bit pixels laid out as the window paints them: 0xffRRGGBB in native byte order.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row
};

// Decodes a JPEG stream at full scale with the floating-point IDCT and smooth chroma
// upsampling, in colour. Tolerant: warnings are ignored, a stream that ends early is
// completed as if its end marker had been found, and an error part-way through the
// picture keeps the rows decoded so far. Fails only on data that does not start a
// JPEG stream, no data, a picture over the size bounds, or an error before any row.
// `out` keeps its buffer for reuse; after a failure its contents are unspecified.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out);

// Reads a JPEG stream's headers up to its first scan, without decoding a pixel: true,
// with the picture's size, when DecodeJpeg would get as far as decoding rows.
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height);

// What the start of a picture's bytes says about whether it decodes, read as far as its
// headers go without decoding a pixel.
enum class JpegStart : std::uint8_t {
  Parses,      // a JPEG stream whose headers up to the first scan parse, within the size bounds
  NotJpeg,     // no JPEG start marker, a header libjpeg refuses, or a size out of bounds
  CutBefore,   // the bytes given end before the first scan: their headers parse so far
};

// Checks the headers of the picture whose first `size` bytes are `data` (all of it, or
// only its start), reusing one libjpeg object from call to call: cheap enough for every
// block of a recording. NotJpeg means DecodeJpeg fails on the whole picture.
class JpegStartCheck {
 public:
  JpegStartCheck();
  ~JpegStartCheck();
  JpegStartCheck(const JpegStartCheck&) = delete;
  JpegStartCheck& operator=(const JpegStartCheck&) = delete;

  JpegStart check(const std::uint8_t* data, std::size_t size);

 private:
  struct Parts;
  Parts* m_parts;
};

// Strict: true only when the stream decodes from its start marker to its end marker
// with no error and no warning, and the end marker is its last two bytes.
bool DecodesCleanly(const std::uint8_t* data, std::size_t size);

// What a decoder makes of a picture.
enum class PictureSoundness {
  Whole,          // decodes from its start to its end marker without a warning
  DecodesInPart,  // decodes, but the decoder warned: cut short, an end marker too early, damaged data
  DoesNotDecode,  // no JPEG stream, headers that do not read, over the size bounds, or an error before any row
};

// Judges a picture and, when it decodes at all, gives its size. A picture whose
// structure looks whole (headers that read, entropy-coded data holding only stuffed
// bytes and restart markers, the end marker as its last two bytes) counts as whole
// without decoding, at the cost of one pass of memchr and libjpeg's start of a decode
// (whose tables and colour conversion can still refuse it); any other is decoded, without the
// inverse DCT, and judged by libjpeg's own warnings and errors. Damage that leaves the
// structure as it was (bits changed inside the entropy-coded data) is found only by a
// decode, which costs about 15 times the pass, and so is not looked for here.
PictureSoundness CheckPicture(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height);
