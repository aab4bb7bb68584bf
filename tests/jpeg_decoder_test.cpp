#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "picture/jpeg_decoder.h"
#include "picture/picture_stretch.h"
#include "tools/recording_writer.h"

namespace {

std::vector<std::uint8_t> GoodPicture(int width = 640, int height = 480) {
  return EncodeTestPicture(3, width, height, 85, 12);
}

std::uint8_t Red(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 16); }

TEST(JpegDecoderTest, DecodesAGoodPictureInColourAtFullSize) {
  const auto jpeg = GoodPicture();
  Picture p;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), p));
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  ASSERT_EQ(p.pixels.size(), 640u * 480u);
  // The test pattern's red channel follows x: a colour decode, not grey.
  const std::uint32_t left = p.pixels[240 * 640 + 20], right = p.pixels[240 * 640 + 200];
  EXPECT_LT(Red(left) + 60, Red(right));
  EXPECT_EQ(p.pixels[0] >> 24, 0xFFu);

  // Decoding again into the same picture reuses its buffer and gives the same pixels.
  const auto first = p.pixels;
  const auto* buffer = p.pixels.data();
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), p));
  EXPECT_EQ(p.pixels.data(), buffer);
  EXPECT_EQ(p.pixels, first);
}

TEST(JpegDecoderTest, DamagedPicturesDecodeAsFarAsTheyGo) {
  const auto good = GoodPicture();
  Picture whole;
  ASSERT_TRUE(DecodeJpeg(good.data(), good.size(), whole));

  auto truncated = good;
  truncated.resize(good.size() / 2);
  Picture cut;
  ASSERT_TRUE(DecodeJpeg(truncated.data(), truncated.size(), cut));
  EXPECT_EQ(cut.width, 640);
  EXPECT_EQ(cut.pixels[0], whole.pixels[0]);  // the top survives
  EXPECT_EQ(cut.pixels.back(), 0xFF808080u);  // rows never delivered are mid-grey

  auto damaged = good;
  for (std::size_t i = good.size() / 2; i < good.size() / 2 + 200; ++i) damaged[i] = static_cast<std::uint8_t>(i * 37);
  Picture middle;
  ASSERT_TRUE(DecodeJpeg(damaged.data(), damaged.size(), middle));
  EXPECT_EQ(middle.pixels[0], whole.pixels[0]);

  // Only the start of the stream, not even a whole header: nothing to draw.
  Picture headerOnly;
  EXPECT_FALSE(DecodeJpeg(good.data(), 20, headerOnly));
}

TEST(JpegDecoderTest, DataThatIsNotAJpegStreamFails) {
  struct Case {
    const char* description;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"no data", {}},
      {"one byte", {0xFF}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"a frame header", {0xFF, 0xFB, 0, 0, 1, 0, 0, 0}},
      {"a bare start marker", {0xFF, 0xD8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Picture p;
    EXPECT_FALSE(DecodeJpeg(c.bytes.data(), c.bytes.size(), p));
  }
  Picture p;
  EXPECT_FALSE(DecodeJpeg(nullptr, 0, p));
}

// Finds the SOF0 marker of a baseline stream and rewrites its height and width.
void SetDimensions(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return;
    }
  }
  FAIL() << "no SOF0 marker";
}

TEST(JpegDecoderTest, RefusesPicturesOverTheSizeBound) {
  struct Case {
    const char* description;
    std::uint16_t width, height;
    bool decodes;
  } cases[] = {
      {"the largest claim a header can make", 65500, 65500, false},
      {"one side over the bound", kMaxPictureSide + 8, 16, false},
      {"within each side but too many pixels", 8192, 8192, false},
      {"a large but allowed picture", 4096, 2048, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    auto jpeg = GoodPicture(64, 48);
    SetDimensions(jpeg, c.width, c.height);
    Picture p;
    EXPECT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), p), c.decodes);
  }
}

// The size check reads the headers only, and says yes exactly where a decode would start.
TEST(JpegDecoderTest, TheSizeComesFromTheHeadersWhereADecodeWouldStart) {
  const auto good = GoodPicture(64, 48);
  auto tooLarge = good;
  SetDimensions(tooLarge, kMaxPictureSide + 8, 16);
  // Cut inside the entropy data: the headers are whole, the picture is not.
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 20);
  const struct {
    const char* description;
    std::vector<std::uint8_t> bytes;
    bool readable;
  } cases[] = {
      {"a whole picture", good, true},
      {"a picture cut in its entropy data", cut, true},
      {"a stream cut within its headers", headerOnly, false},
      {"no data", {}, false},
      {"a bare start marker", {0xFF, 0xD8}, false},
      {"a frame header", {0xFF, 0xFB, 0, 0, 1, 0, 0, 0}, false},
      {"a size over the bound", tooLarge, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::uint32_t width = 0, height = 0;
    EXPECT_EQ(ReadJpegSize(c.bytes.data(), c.bytes.size(), width, height), c.readable);
    Picture p;
    EXPECT_EQ(DecodeJpeg(c.bytes.data(), c.bytes.size(), p), c.readable);
    if (c.readable) {
      EXPECT_EQ(width, 64u);
      EXPECT_EQ(height, 48u);
    }
  }
}

// The start check reads headers only, through one libjpeg object for every call: a
// picture it calls NotJpeg never decodes, and one whose headers run past the bytes
// given is told apart from one whose headers are wrong.
TEST(JpegDecoderTest, TheStartCheckTellsPicturesThatCannotDecodeFromTheHeadersAlone) {
  const auto good = GoodPicture(64, 48);
  auto tooLarge = good;
  SetDimensions(tooLarge, kMaxPictureSide + 8, 16);
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 20);
  // A 6,000-byte application segment before the tables: whole, then as its first page.
  std::vector<std::uint8_t> longApp = {0xFF, 0xD8, 0xFF, 0xE1, 6000 >> 8, 6000 & 0xFF};
  longApp.resize(longApp.size() + 5998, 0x20);
  longApp.insert(longApp.end(), good.begin() + 2, good.end());
  const std::vector<std::uint8_t> longAppStart(longApp.begin(), longApp.begin() + 3584);
  std::vector<std::uint8_t> bogusFrame = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02};
  bogusFrame.resize(64, 0);
  std::vector<std::uint8_t> letters(3000);
  for (std::size_t k = 0; k < letters.size(); ++k) letters[k] = static_cast<std::uint8_t>('A' + k % 26);
  const struct {
    const char* description;
    std::vector<std::uint8_t> bytes;
    JpegStart start;
  } cases[] = {
      {"a whole picture", good, JpegStart::Parses},
      {"a picture cut in its entropy data", cut, JpegStart::Parses},
      {"letters, no JPEG at all", letters, JpegStart::NotJpeg},
      {"no data", {}, JpegStart::NotJpeg},
      {"a frame header", {0xFF, 0xFB, 0, 0, 1, 0, 0, 0}, JpegStart::NotJpeg},
      {"a start marker, then a frame marker with a bogus length", bogusFrame, JpegStart::NotJpeg},
      {"a size over the bound", tooLarge, JpegStart::NotJpeg},
      {"a stream that ends within its headers", headerOnly, JpegStart::CutBefore},
      {"a bare start marker", {0xFF, 0xD8}, JpegStart::CutBefore},
      {"a long application segment, whole", longApp, JpegStart::Parses},
      {"a long application segment, its first page only", longAppStart, JpegStart::CutBefore},
  };
  JpegStartCheck check;
  for (int round = 0; round < 2; ++round) {  // the second time round on a used object
    for (const auto& c : cases) {
      SCOPED_TRACE(c.description);
      EXPECT_EQ(check.check(c.bytes.data(), c.bytes.size()), c.start);
      Picture p;
      if (c.start == JpegStart::NotJpeg) {
        EXPECT_FALSE(DecodeJpeg(c.bytes.data(), c.bytes.size(), p));
      }
      if (c.start == JpegStart::Parses) {
        EXPECT_TRUE(DecodeJpeg(c.bytes.data(), c.bytes.size(), p));
      }
    }
  }
}

TEST(JpegDecoderTest, RefusesAStreamThatRepeatsScansWithoutEnd) {
  const auto jpeg = EncodeTestPicture(1, 32, 24, 85, 12, kFrameBodySize, true);
  Picture p;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), p));

  // Repeat the last scan (from its SOS marker up to EOI) until the stream has far more
  // scans than any picture needs; each one would cost another pass over the picture.
  std::size_t lastScan = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) lastScan = i;
  }
  ASSERT_GT(lastScan, 0u);
  const std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<long>(lastScan), jpeg.end() - 2);
  auto endless = std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < kMaxPictureScans + 50; ++i) endless.insert(endless.end(), scan.begin(), scan.end());
  endless.push_back(0xFF);
  endless.push_back(0xD9);
  EXPECT_FALSE(DecodeJpeg(endless.data(), endless.size(), p));

  // A few repeats stay within the limit and still decode.
  auto some = std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < 5; ++i) some.insert(some.end(), scan.begin(), scan.end());
  some.push_back(0xFF);
  some.push_back(0xD9);
  EXPECT_TRUE(DecodeJpeg(some.data(), some.size(), p));
}

TEST(PictureStretchTest, DropsAndRepeatsPixelsToExactlyTheArea) {
  Picture src;
  src.width = 2;
  src.height = 2;
  src.pixels = {1, 2, 3, 4};
  const Picture out = StretchPicture(src, 4, 3);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 3);
  const std::vector<std::uint32_t> expected = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4};
  EXPECT_EQ(out.pixels, expected);

  Picture wide;
  wide.width = 6;
  wide.height = 1;
  wide.pixels = {10, 11, 12, 13, 14, 15};
  EXPECT_EQ(StretchPicture(wide, 3, 2).pixels, (std::vector<std::uint32_t>{10, 12, 14, 10, 12, 14}));

  const Picture full = StretchPicture(src);
  EXPECT_EQ(full.width, 640);
  EXPECT_EQ(full.height, 480);
  EXPECT_EQ(full.pixels[0], 1u);
  EXPECT_EQ(full.pixels[639], 2u);
  EXPECT_EQ(full.pixels[479 * 640], 3u);
  EXPECT_EQ(full.pixels.back(), 4u);
}

// A buffer reused from an earlier picture gives exactly what a fresh stretch gives,
// each pixel picked from x * sw / w, y * sh / h, whatever the buffer held before.
TEST(PictureStretchTest, ReusedBufferGivesTheSamePicture) {
  auto numbered = [](int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<std::uint32_t>(i + 1));
    return p;
  };
  struct Case {
    const char* description;
    Picture source;
    int width, height;
  } cases[] = {
      {"enlarged: rows repeat", numbered(3, 2), 7, 5}, {"shrunk: rows dropped", numbered(9, 7), 4, 3},
      {"taller, narrower", numbered(5, 2), 2, 9},      {"same size: copied", numbered(4, 3), 4, 3},
      {"empty source: black", Picture{}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Picture reused = numbered(20, 20);
    std::fill(reused.pixels.begin(), reused.pixels.end(), 0xDEADBEEFu);
    StretchPicture(c.source, c.width, c.height, reused);
    EXPECT_EQ(reused.width, c.width);
    EXPECT_EQ(reused.height, c.height);
    ASSERT_EQ(reused.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t expected =
            c.source.pixels.empty()
                ? 0u
                : c.source.pixels[static_cast<std::size_t>(y * c.source.height / c.height * c.source.width +
                                                           x * c.source.width / c.width)];
        EXPECT_EQ(reused.pixels[static_cast<std::size_t>(y * c.width + x)], expected) << x << "," << y;
      }
    }
    EXPECT_EQ(StretchPicture(c.source, c.width, c.height).pixels, reused.pixels);
  }
}

Picture Numbered(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  for (int i = 0; i < w * h; ++i) p.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i + 1));
  return p;
}

// A part of a picture enlarged over the area: each area pixel is the source pixel under
// its centre, read from the part in view only.
TEST(PictureStretchTest, NearestRegionRepeatsThePixelsUnderEachCentre) {
  const Picture src = Numbered(4, 3);  // 1 2 3 4 / 5 6 7 8 / 9 10 11 12
  struct Case {
    const char* description;
    ViewRegion region;
    int width, height;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"two middle pixels doubled", {1, 0, 2, 1}, 4, 2, {2, 2, 3, 3, 2, 2, 3, 3}},
      {"a part starting half-way into a pixel", {0.5, 1, 2, 2}, 4, 2, {5, 6, 6, 7, 9, 10, 10, 11}},
      {"three times over, the bottom-right pixel", {3, 2, 1, 1}, 3, 3, {12, 12, 12, 12, 12, 12, 12, 12, 12}},
      {"the whole picture at its own size is a copy", {0, 0, 4, 3}, 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Picture out = Numbered(9, 9);
    StretchRegionNearest(src, c.region, c.width, c.height, out);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    std::vector<std::uint32_t> values;
    for (const std::uint32_t p : out.pixels) values.push_back(p & 0xFFFFFFu);
    EXPECT_EQ(values, c.expected);
  }
  Picture out;
  StretchRegionNearest(Picture{}, {0, 0, 1, 1}, 3, 2, out);
  EXPECT_EQ(out.pixels, std::vector<std::uint32_t>(6, 0u)) << "no picture: black";
}

// Smooth enlargement blends neighbours by distance and makes up no other colour: one
// colour stays exactly that colour, a step between two becomes a ramp between them.
TEST(PictureStretchTest, SmoothRegionBlendsNeighboursByDistance) {
  Picture flat;
  flat.width = 5;
  flat.height = 4;
  flat.pixels.assign(20, 0xFF3C7A19u);
  Picture out;
  StretchRegionSmooth(flat, {0.3, 0.7, 3.9, 2.6}, 17, 11, out);
  EXPECT_EQ(out.pixels, std::vector<std::uint32_t>(17 * 11, 0xFF3C7A19u));

  Picture step;
  step.width = 2;
  step.height = 1;
  step.pixels = {0xFF000000u, 0xFFFFFFFFu};
  StretchRegionSmooth(step, {0, 0, 2, 1}, 4, 2, out);
  // Centres at -0.25, 0.25, 0.75 and 1.25 source pixels from the first centre.
  const std::vector<std::uint32_t> ramp = {0xFF000000u, 0xFF3F3F3Fu, 0xFFBFBFBFu, 0xFFFFFFFFu};
  EXPECT_EQ(std::vector<std::uint32_t>(out.pixels.begin(), out.pixels.begin() + 4), ramp);
  EXPECT_EQ(std::vector<std::uint32_t>(out.pixels.begin() + 4, out.pixels.end()), ramp);
}

}  // namespace
