/*
 * Pins down the recording's layout on disk and the small rules built on it. Header bytes are
 * parsed into a FrameHeader, whose fields feed the validity checks, the shown texts and the
 * capture names. Other tests cover the frame count of a file, the index table, the slider's scale
 * and the path of the index file. All of it works on bytes and values in memory, so no recording
 * is opened.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "recording/recording_format.h"

namespace {

// Pads the given bytes with zeros to a full header. The prefix must not be longer than
// kFrameHeaderSize, since std::copy does not check the room left in the array.
std::array<std::uint8_t, kFrameHeaderSize> HeaderBytes(std::vector<std::uint8_t> prefix) {
  std::array<std::uint8_t, kFrameHeaderSize> bytes{};
  std::copy(prefix.begin(), prefix.end(), bytes.begin());
  return bytes;
}

// Header fields as raw bytes, with the three texts they must give. The year counts from 2000, so
// 10 shows as 2010.
struct RenderCase {
  const char* description;
  std::uint8_t year, month, day, hour, minute, second;
  const char* date;
  const char* time;
  const char* baseName;
};

// For 123 the tens part is 12 and the units part 3, so the year reads "20" + "123" = "20123". Such
// bytes also make the capture name longer than usual, so its length must not be taken as fixed.
const RenderCase kRenderCases[] = {
    {"a plain date", 10, 4, 2, 15, 30, 12, "2010/04/02", "15:30:12", "100402_153012_"},
    {"single digits get a leading zero", 10, 4, 2, 9, 5, 0, "2010/04/02", "09:05:00", "100402_090500_"},
    {"no range check on a zero month", 0, 0, 0, 0, 0, 0, "2000/00/00", "00:00:00", "000000_000000_"},
    {"a byte of 100 or more renders v/10 then v%10", 123, 200, 99, 255, 100, 59, "20123/200/99", "255:100:59",
     "12320099_25510059_"},
};

TEST(FrameHeaderTest, RendersDateTimeAndCaptureName) {
  for (const auto& c : kRenderCases) {
    SCOPED_TRACE(c.description);
    FrameHeader h;
    h.year = c.year;
    h.month = c.month;
    h.day = c.day;
    h.hour = c.hour;
    h.minute = c.minute;
    h.second = c.second;
    EXPECT_EQ(DateText(h), c.date);
    EXPECT_EQ(TimeText(h), c.time);
    EXPECT_EQ(CaptureBaseName(h), c.baseName);
  }
}

// The number lies at bytes 4 to 7 (2A is 42) and the length at 8 to 11 (00 30 00 00 is 0x3000).
// The date is at 13 to 15 and the time at 17 to 19; the zeros at 12 and 16 belong to neither.
TEST(FrameHeaderTest, ParsesTheRecorderHeaderLittleEndian) {
  const auto bytes = HeaderBytes({0xFF, 0xFB, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x30,
                                  0x00, 0x00, 0x00, 0x0A, 0x04, 0x02, 0x00, 0x0F, 0x1E, 0x0C});
  const FrameHeader h = ParseFrameHeader(bytes.data());
  EXPECT_TRUE(IsValidHeader(h));
  EXPECT_EQ(h.frameNumber, 42);
  EXPECT_EQ(h.jpegLength, 0x3000u);
  EXPECT_EQ(DateText(h), "2010/04/02");
  EXPECT_EQ(TimeText(h), "15:30:12");
  EXPECT_EQ(CaptureBaseName(h), "100402_153012_");
}

// A parse succeeds on whatever bytes it is given, so a caller has to ask IsValidHeader before
// using the fields.
TEST(FrameHeaderTest, MagicMustBeFfFbInFileOrder) {
  struct Case {
    const char* description;
    std::uint8_t first, second;
    bool valid;
  } cases[] = {
      {"FF FB", 0xFF, 0xFB, true},
      {"swapped FB FF", 0xFB, 0xFF, false},
      {"zero", 0x00, 0x00, false},
      {"FF D8, a bare JPEG", 0xFF, 0xD8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const auto bytes = HeaderBytes({c.first, c.second});
    EXPECT_EQ(IsValidHeader(ParseFrameHeader(bytes.data())), c.valid);
  }
}

// Four FF bytes must read as -1, so the number is signed. The length has its top bit set and must
// stay a large positive value, or a later size check could take it for a small one.
TEST(FrameHeaderTest, SignedFrameNumberAndFullWidthLength) {
  const auto bytes = HeaderBytes({0xFF, 0xFB, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x80});
  const FrameHeader h = ParseFrameHeader(bytes.data());
  EXPECT_EQ(h.frameNumber, -1);
  EXPECT_EQ(h.jpegLength, 0x80010001u);
}

// A negative number and two-digit fields all round must survive the trip, which shows that writer
// and parser agree on offsets, byte order and sign.
TEST(FrameHeaderTest, WriteThenParseRoundTrips) {
  FrameHeader h;
  h.magic = FrameMagic;
  h.frameNumber = -123456;
  h.jpegLength = 40000;
  h.year = 26;
  h.month = 12;
  h.day = 22;
  h.hour = 23;
  h.minute = 59;
  h.second = 58;
  std::array<std::uint8_t, kFrameHeaderSize> bytes{};
  WriteFrameHeader(h, bytes.data());
  const FrameHeader back = ParseFrameHeader(bytes.data());
  EXPECT_EQ(back.frameNumber, h.frameNumber);
  EXPECT_EQ(back.jpegLength, h.jpegLength);
  EXPECT_EQ(DateText(back), "2026/12/22");
  EXPECT_EQ(TimeText(back), "23:59:58");
}

// A part block at the end is not counted. Exactly 4 GiB would be 65536 blocks, one more than the
// cap of 65535, so larger files show only their first 65535 frames.
TEST(FrameCountTest, CountsWholeBlocksAndCapsAtFourGibibytes) {
  struct Case {
    const char* description;
    std::uint64_t size;
    std::uint32_t count;
  } cases[] = {
      {"empty file", 0, 0},
      {"one byte short of a block", 65535, 0},
      {"one block", 65536, 1},
      {"two blocks and a byte", 2 * 65536 + 1, 2},
      {"ten blocks", 655360, 10},
      {"one byte under 4 GiB", 0xFFFFFFFFull, 65535},
      {"exactly 4 GiB", 0x100000000ull, 65535},
      {"far beyond 4 GiB", 0x100000000ull * 3 + 65536 * 7, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(FrameCount(c.size), c.count);
  }
  // The last frame under the cap starts beyond the range of a signed 32-bit offset.
  EXPECT_EQ(FrameBlockOffset(65534), 65534ull * 65536);
}

// The table is filled with a marker first, so that words the file does not reach can be told from
// words read as zero. Bytes 32 to 35 make up word 8, where the last frame is kept.
TEST(IndexTableTest, ShortFileFillsOnlyTheBytesItCovers) {
  IndexTable table;
  table.fill(0x11111111);
  std::vector<std::uint8_t> bytes(64, 0);
  bytes[32] = 0xFF;
  bytes[33] = 0xFF;
  bytes[34] = 0xFF;
  bytes[35] = 0xFF;
  ReadIndexWords(bytes.data(), 64, table);
  EXPECT_EQ(table[kIndexLastFrameWord], -1);
  EXPECT_EQ(table[0], 0);

  table.fill(0x11111111);
  // Six bytes cover word 0 and the low half of word 1: 22 33 replaces the low bytes of 0x11111111,
  // giving 0x11113322, and word 2 keeps its marker.
  const std::uint8_t shortFile[6] = {1, 0, 0, 0, 0x22, 0x33};
  ReadIndexWords(shortFile, sizeof shortFile, table);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 0x11113322);
  EXPECT_EQ(table[2], 0x11111111);
}

}  // namespace

namespace {

// The limit is the whole block, not the body after the header, so a picture may run on into the
// next block and a reader must allow for that. FF FB in the file is 0xFBFF as a little-endian
// word, hence 0xFFFB is refused.
TEST(RecordingRulesTest, APictureIsReadForAGoodMagicAndALengthAWholeBlockHolds) {
  struct Case {
    const char* description;
    std::uint16_t magic;
    std::uint32_t length;
    bool loadable;
  } cases[] = {
      {"an empty picture", FrameMagic, 0, true},
      {"a picture filling the block's body", FrameMagic, kFrameBodySize, true},
      {"a picture running into the next block", FrameMagic, kFrameBodySize + 1, true},
      {"a picture as long as a whole block", FrameMagic, kFrameBlockSize, true},
      {"one byte more than a block", FrameMagic, kFrameBlockSize + 1, false},
      {"the largest length", FrameMagic, 0xFFFFFFFFu, false},
      {"the magic's bytes swapped", 0xFFFB, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    FrameHeader h;
    h.magic = c.magic;
    h.jpegLength = c.length;
    EXPECT_EQ(IsLoadableHeader(h), c.loadable);
  }
}

TEST(RecordingRulesTest, TheSliderCountsTwoFramesAStep) {
  struct Case {
    const char* description;
    std::uint32_t frame;
    int position;
  } cases[] = {
      {"frame 0", 0, 0},
      {"an odd frame shares the even one's step", 7, 3},
      {"the even frame below", 6, 3},
      {"ten frames give a maximum of 5", 10, 5},
      {"the most frames a recording has", kMaxFrameCount, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(SliderPositionOf(c.frame), c.position);
    // The way back gives the even frame of the pair: frame 7 is at position 3, which leads to
    // frame 6. A round trip through the slider can therefore lose one frame.
    EXPECT_EQ(FrameAtSliderPosition(c.position), c.frame - c.frame % 2);
  }
}

TEST(RecordingRulesTest, TheStampTextIsTheDateAndTimeOrTheirPlaceholders) {
  FrameHeader h;
  h.year = 10;
  h.month = 4;
  h.day = 2;
  h.hour = 15;
  h.minute = 30;
  h.second = 12;
  EXPECT_EQ(StampText(&h), "2010/04/02 15:30:12");
  // A null header stands for a frame without a stamp; the placeholder has the same width as a real
  // one.
  EXPECT_EQ(StampText(nullptr), "----/--/-- --:--:--");
}

// Numbers are tried from 1 to 999 in order, one question each, stopping at the first accepted. An
// empty name means that all were refused, so callers must check for it.
TEST(RecordingRulesTest, TheFirstNumberedNameTakenIsTheFirstAccepted) {
  struct Case {
    const char* description;
    int acceptFrom;  // 0: none accepted
    const char* expected;
    int asked;
  } cases[] = {
      {"the first is free", 1, "cap/100402_153012_1.jpg", 1},
      {"three taken", 4, "cap/100402_153012_4.jpg", 4},
      {"only the last free", 999, "cap/100402_153012_999.jpg", 999},
      {"every one taken", 0, "", 999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    int asked = 0;
    const std::string name = FirstNumberedName("cap/100402_153012_", ".jpg", [&](const std::string& n) {
      ++asked;
      return c.acceptFrom != 0 && n == "cap/100402_153012_" + std::to_string(c.acceptFrom) + ".jpg";
    });
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(asked, c.asked);
  }
}

// Only what follows the last slash is replaced. A dot in a folder name is not taken for an
// extension, and a bare name gets no folder put before it.
TEST(RecordingRulesTest, TheIndexFileLiesBesideTheRecording) {
  struct Case {
    const char* description;
    const char* recording;
    const char* index;
  } cases[] = {
      {"in a folder", "/media/card/REC/VIDEO01.DAT", "/media/card/REC/INDEX.CFG"},
      {"at the root", "/VIDEO01.DAT", "/INDEX.CFG"},
      {"a bare name, in the current folder", "VIDEO01.DAT", "INDEX.CFG"},
      {"a folder name with a dot", "/rec.d/v", "/rec.d/INDEX.CFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(IndexPathFor(c.recording), c.index);
  }
}

}  // namespace
