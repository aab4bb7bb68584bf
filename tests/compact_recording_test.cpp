/*
 * Checks that CompactRecording and ExpandCompactRecording undo one another, and that the expander
 * lays out hand-made input as expected and keeps its output bounded. The first two tests write a
 * recording to disk, read it back, compact it, expand it and compare with the file's bytes. The
 * later ones skip the writer: Input and Frame assemble the compact bytes directly, so odd lengths
 * and cut-off data can be expressed too. Input's layout is options, padding, index length, index
 * bytes and frames, and has to match what the expander reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzz/compact_recording.h"
#include "tools/recording_writer.h"
#include "tests/test_support.h"

namespace {

// A recording made by the writer survives the compact form byte for byte, so the fuzz
// seeds are the writer's recordings and not something near them.
TEST(CompactRecordingTest, WriterRecordingsComeBackWhole) {
  struct Case {
    const char* description;
    FrameDamage damage;
    bool index;
  } cases[] = {
      {"good frames", FrameDamage::None, true},
      {"no INDEX.CFG", FrameDamage::None, false},
      {"wrong magic", FrameDamage::WrongMagic, true},
      {"not a JPEG stream", FrameDamage::NotJpeg, true},
      {"picture cut short", FrameDamage::CutShort, true},
      {"length above the buffer", FrameDamage::LengthAboveBuffer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    RecordingSpec spec;
    spec.frames = 3;
    spec.width = 64;
    spec.height = 48;
    // The damage goes to the middle of three frames, so a good block before it and one after it
    // must also come back unchanged.
    spec.damaged[1] = c.damage;
    spec.writeIndex = c.index;
    ASSERT_TRUE(WriteRecording(dir.file("REC.DAT"), spec));
    const auto blocks = ReadFileBytes(dir.file("REC.DAT"));
    const auto index = ReadFileBytes(dir.file("INDEX.CFG"));

    // A null index stands for a recording without INDEX.CFG, which differs from an empty one:
    // hasIndex has to come back false.
    const auto compact = CompactRecording(c.index ? &index : nullptr, blocks, 0);
    // A real saving is required, so a compact form that merely copied the blocks would fail here.
    EXPECT_LT(compact.size(), blocks.size() / 8);
    const ExpandedRecording back = ExpandCompactRecording(compact.data(), compact.size());
    EXPECT_EQ(back.hasIndex, c.index);
    EXPECT_EQ(back.index, c.index ? index : std::vector<std::uint8_t>());
    EXPECT_TRUE(back.blocks == blocks);
  }
}

TEST(CompactRecordingTest, PartialBlockStaysPartial) {
  TempDir dir;
  RecordingSpec spec;
  spec.frames = 2;
  spec.width = 64;
  spec.height = 48;
  spec.partialBytes = 3000;
  ASSERT_TRUE(WriteRecording(dir.file("REC.DAT"), spec));
  const auto blocks = ReadFileBytes(dir.file("REC.DAT"));
  const auto compact = CompactRecording(nullptr, blocks, 0);
  const ExpandedRecording back = ExpandCompactRecording(compact.data(), compact.size());
  ASSERT_EQ(back.blocks.size(), blocks.size());
  // The two whole blocks must match from their first byte to their last.
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 2 * kFrameBlockSize, back.blocks.begin()));
  // Compared from the end backwards: of a 3000-byte tail the last 2488 bytes must match, and the
  // 512 before them are not compared here.
  EXPECT_TRUE(std::equal(blocks.end() - 2488, blocks.end(), back.blocks.end() - 2488));
}

// Builds a compact input by hand: options, padding, INDEX.CFG, then frames.
std::vector<std::uint8_t> Input(std::uint8_t options, std::uint8_t padding, std::vector<std::uint8_t> index,
                                const std::vector<std::vector<std::uint8_t>>& frames) {
  // The index length has one byte, so an index of up to 255 bytes is described truthfully; 256
  // would wrap to 0 and its bytes would be read as frames.
  std::vector<std::uint8_t> in = {options, padding, static_cast<std::uint8_t>(index.size())};
  for (std::uint8_t b : index) in.push_back(b);
  for (const auto& f : frames) in.insert(in.end(), f.begin(), f.end());
  return in;
}

// 24 field bytes 1..24, then a picture length and as many picture bytes as given.
std::vector<std::uint8_t> Frame(std::size_t claimed, std::size_t present) {
  // The claimed length is separate from the bytes present so that a frame can promise more than it
  // holds. It is stored low byte first: 60000 is 0xEA60 and becomes 0x60, 0xEA. Picture bytes run
  // from 0xC0 to 0xCF and repeat.
  std::vector<std::uint8_t> f;
  for (int i = 1; i <= 24; ++i) f.push_back(static_cast<std::uint8_t>(i));
  f.push_back(static_cast<std::uint8_t>(claimed & 0xFF));
  f.push_back(static_cast<std::uint8_t>(claimed >> 8));
  for (std::size_t i = 0; i < present; ++i) f.push_back(static_cast<std::uint8_t>(0xC0 + i % 16));
  return f;
}

TEST(CompactRecordingTest, LaysFieldsPicturesAndPaddingWhereTheLoaderReads) {
  // The pictures differ in length by one byte, so the third picture byte is 0xC2 in block 0 but
  // already padding, 0x5A, in block 1.
  const auto in = Input(0, 0x5A, {7, 0, 0, 0}, {Frame(3, 3), Frame(2, 2)});
  const ExpandedRecording out = ExpandCompactRecording(in.data(), in.size());
  EXPECT_TRUE(out.hasIndex);
  EXPECT_EQ(out.index, (std::vector<std::uint8_t>{7, 0, 0, 0}));
  ASSERT_EQ(out.blocks.size(), 2 * kFrameBlockSize);
  for (std::size_t b = 0; b < 2; ++b) {
    const std::uint8_t* block = out.blocks.data() + b * kFrameBlockSize;
    for (int i = 0; i < 24; ++i) EXPECT_EQ(block[i], i + 1);
    EXPECT_EQ(block[24], 0x5A);
    EXPECT_EQ(block[kFrameHeaderSize - 1], 0x5A);
    EXPECT_EQ(block[kFrameHeaderSize], 0xC0);
    EXPECT_EQ(block[kFrameHeaderSize + 1], 0xC1);
    EXPECT_EQ(block[kFrameHeaderSize + 2], b == 0 ? 0xC2 : 0x5A);
    EXPECT_EQ(block[kFrameBlockSize - 1], 0x5A);
  }
}

TEST(CompactRecordingTest, OddInputsStillMakeBoundedFiles) {
  // In the row with 200 index bytes, 64 are kept and the other 136 are read as a frame, which is
  // why one block is expected though no frame was given. A frame cut short, even after three field
  // bytes, still yields a whole block unless kCompactCutLastBlock is set.
  struct Case {
    const char* description;
    std::vector<std::uint8_t> input;
    bool hasIndex;
    std::size_t indexSize;
    std::size_t blocksSize;
  } cases[] = {
      {"empty input: an empty INDEX.CFG, no blocks", {}, true, 0, 0},
      {"no INDEX.CFG asked for", Input(kCompactNoIndex, 0, {}, {Frame(0, 0)}), false, 0, kFrameBlockSize},
      {"INDEX.CFG longer than 64 bytes", Input(0, 0, std::vector<std::uint8_t>(200, 1), {}), true, 64, kFrameBlockSize},
      {"INDEX.CFG cut by the input's end", {0, 0, 10, 1, 2}, true, 2, 0},
      {"picture length beyond the input", Input(0, 0, {}, {Frame(60000, 100)}), true, 0, kFrameBlockSize},
      {"frame cut inside its fields", {0, 0, 0, 0xFF, 0xFB, 3}, true, 0, kFrameBlockSize},
      {"cut last block ends after its picture", Input(kCompactCutLastBlock, 0, {}, {Frame(0, 0), Frame(100, 100)}),
       true, 0, kFrameBlockSize + kFrameHeaderSize + 100},
      {"more frames than the limit", Input(0, 0, {}, std::vector<std::vector<std::uint8_t>>(40, Frame(0, 0))), true, 0,
       kMaxCompactFrames * kFrameBlockSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // For the empty row data() may be null, with a size of 0, and the expander has to accept that.
    const ExpandedRecording out = ExpandCompactRecording(c.input.data(), c.input.size());
    EXPECT_EQ(out.hasIndex, c.hasIndex);
    EXPECT_EQ(out.index.size(), c.indexSize);
    EXPECT_EQ(out.blocks.size(), c.blocksSize);
  }
}

}  // namespace
