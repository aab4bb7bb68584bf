/*
 * Exercises DecodeAhead, whose worker reads and decodes one block's picture before the player asks
 * for it. A test calls prepare with a descriptor and a block number, usually waits with waitIdle,
 * then calls take with the bytes it loaded itself; the picture comes out if those bytes equal the
 * ones decoded. The fixture keeps each block's picture bytes for that comparison. Further tests
 * cover replaced and cancelled requests, closed descriptors, takes that race with the worker, and
 * descriptors left open.
 */
#include "player/decode_ahead.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

// A recording made in a temporary directory, open as the player holds it, with the
// picture bytes of every block kept for comparison.
class DecodeAheadTest : public ::testing::Test {
 protected:
  // Order matters here: path is initialised from dir, and members are destroyed in reverse, so
  // ahead and the open recording go before the directory that holds the file.
  TempDir dir;
  std::string path = dir.file("AHEAD.DAT");
  FileHandle recording;
  // Indexed by block number, damaged blocks included. Make appends to it, so a test calls Make
  // once.
  std::vector<std::vector<std::uint8_t>> pictures;
  DecodeAhead ahead;

  void Make(const RecordingSpec& spec) {
    ASSERT_TRUE(WriteRecording(path, spec));
    const auto bytes = ReadFileBytes(path);
    for (int i = 0; i < spec.frames; ++i) pictures.push_back(PictureBytes(bytes, static_cast<std::uint32_t>(i)));
    recording = OpenHeldForReading(path);
    ASSERT_TRUE(recording.isOpen());
  }

  // EXPECT_TRUE is used because a fatal ASSERT cannot stand in a function that returns a value.
  static Picture Decoded(const std::vector<std::uint8_t>& bytes) {
    Picture p;
    EXPECT_TRUE(DecodeJpeg(bytes.data(), bytes.size(), p));
    return p;
  }
};

TEST_F(DecodeAheadTest, HandsOutThePictureOnlyForExactlyTheBytesItDecoded) {
  RecordingSpec spec;
  spec.frames = 4;
  spec.damaged[2] = FrameDamage::WrongMagic;
  spec.damaged[3] = FrameDamage::NotJpeg;
  Make(spec);
  // One flipped bit leaves the size and nearly all the bytes alike, so a check of the length or of
  // the first bytes would not notice it.
  auto oneByteChanged = pictures[1];
  oneByteChanged[oneByteChanged.size() / 2] ^= 0x01;
  const std::vector<std::uint8_t> oneByteShort(pictures[1].begin(), pictures[1].end() - 1);
  const std::vector<std::uint8_t> otherFrame = pictures[0];

  // The recording has blocks 0 to 3, so block 9 lies past its end. Blocks 2 and 3 are refused even
  // with their own bytes, since nothing could be decoded from them.
  struct Case {
    const char* description;
    std::uint32_t block;
    const std::vector<std::uint8_t>* loaded;
    bool cancelFirst;
    bool taken;
  } cases[] = {
      {"the same bytes", 1, &pictures[1], false, true},
      {"one byte changed in the middle", 1, &oneByteChanged, false, false},
      {"one byte shorter", 1, &oneByteShort, false, false},
      {"another frame's picture", 1, &otherFrame, false, false},
      {"cancelled before the load", 1, &pictures[1], true, false},
      {"a block past the end of the file", 9, &pictures[1], false, false},
      {"a block whose header is not valid", 2, &pictures[2], false, false},
      {"a picture that does not decode", 3, &pictures[3], false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ahead.prepare(recording.fd(), c.block);
    // With the worker idle, a false from take means a refusal and not a picture still being
    // decoded.
    ahead.waitIdle();
    // The decoding is already done here, so cancel has to drop a finished picture as well as a
    // pending request.
    if (c.cancelFirst) ahead.cancel();
    Picture out;
    out.width = 7;  // untouched unless taken
    const bool taken = ahead.take(c.loaded->data(), c.loaded->size(), out);
    EXPECT_EQ(taken, c.taken);
    if (c.taken) {
      const Picture expected = Decoded(*c.loaded);
      EXPECT_EQ(out.width, expected.width);
      EXPECT_EQ(out.height, expected.height);
      EXPECT_TRUE(out.pixels == expected.pixels);
      // Handed out once only.
      Picture again;
      EXPECT_FALSE(ahead.take(c.loaded->data(), c.loaded->size(), again));
    } else {
      EXPECT_EQ(out.width, 7);
      EXPECT_TRUE(out.pixels.empty());
    }
  }
}

TEST_F(DecodeAheadTest, ANewRequestDropsThePictureDecodedBefore) {
  RecordingSpec spec;
  spec.frames = 3;
  Make(spec);
  Picture out;
  ahead.prepare(recording.fd(), 0);
  ahead.waitIdle();
  ahead.prepare(recording.fd(), 2);
  ahead.waitIdle();
  // The refused take must leave the picture of block 2 in place, because the next line still
  // collects it.
  EXPECT_FALSE(ahead.take(pictures[0].data(), pictures[0].size(), out));
  EXPECT_TRUE(ahead.take(pictures[2].data(), pictures[2].size(), out));
  EXPECT_TRUE(out.pixels == Decoded(pictures[2]).pixels);
  // Refused takes are not counted: two calls were made and one succeeded.
  EXPECT_EQ(ahead.taken(), 1u);
}

TEST_F(DecodeAheadTest, LeavesTheRecordingsOffsetAloneAndOutlivesItsDescriptor) {
  SKIP_ON_WINDOWS("a descriptor's file offset as lseek moves it");
  RecordingSpec spec;
  spec.frames = 2;
  Make(spec);
  // Duplicated descriptors share one file offset, so a worker that moved its own offset by seeking
  // or plain reading would also move the player's. The odd position 1234 makes such a move
  // visible.
  ASSERT_EQ(::lseek(recording.fd(), 1234, SEEK_SET), 1234);
  ahead.prepare(recording.fd(), 1);
  // The player may close or reopen its handle while the worker reads.
  ahead.waitIdle();
  EXPECT_EQ(::lseek(recording.fd(), 0, SEEK_CUR), 1234);
  ahead.prepare(recording.fd(), 0);
  // Closed straight after the request, perhaps before the worker has read anything, so the worker
  // cannot depend on the caller's descriptor staying open.
  recording.close();
  ahead.waitIdle();
  Picture out;
  EXPECT_TRUE(ahead.take(pictures[0].data(), pictures[0].size(), out));
  // And a descriptor that is not open requests nothing.
  ahead.prepare(-1, 0);
  ahead.waitIdle();
  EXPECT_FALSE(ahead.take(pictures[0].data(), pictures[0].size(), out));
}

TEST_F(DecodeAheadTest, ALoadRightAfterTheRequestGetsTheRightPixelsOrNone) {
  RecordingSpec spec;
  spec.frames = 3;
  Make(spec);
  std::vector<Picture> expected;
  for (const auto& p : pictures) expected.push_back(Decoded(p));
  // Whether the worker has read the bytes yet, is decoding them or is done, a picture
  // handed out is the right one; one not finished yet is not waited for.
  int taken = 0;
  // There is no waitIdle in this loop, on purpose, so take meets the worker at different stages.
  // Neighbouring rounds ask for different blocks, so a picture left from the round before would
  // show up as wrong pixels.
  for (int i = 0; i < 60; ++i) {
    const std::size_t block = static_cast<std::size_t>(i % 3);
    ahead.prepare(recording.fd(), static_cast<std::uint32_t>(block));
    Picture out;
    if (ahead.take(pictures[block].data(), pictures[block].size(), out)) {
      ++taken;
      EXPECT_TRUE(out.pixels == expected[block].pixels) << "block " << block;
      EXPECT_FALSE(ahead.take(pictures[block].data(), pictures[block].size(), out));  // once only
    }
  }
  // How many of the 60 takes succeed depends on timing, so the count is compared with the test's
  // own tally and not with a fixed number.
  EXPECT_EQ(ahead.taken(), static_cast<std::uint64_t>(taken));
}

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  // The iterator's own descriptor for the directory is counted too. It adds the same one to each
  // call, so comparing two results stays exact.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(DecodeAheadTest, EveryDuplicateIsClosedWhateverBecomesOfItsRequest) {
  SKIP_ON_WINDOWS("the open descriptors counted in /proc/self/fd");
  RecordingSpec spec;
  spec.frames = 2;
  Make(spec);
  // Taken after Make, so the recording's own descriptor is part of the baseline.
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) {
    // Destroyed at the end of each round, possibly while its worker is still reading. By i % 3 the
    // request is left as it is, cancelled, or replaced by a second one.
    DecodeAhead local;
    local.prepare(recording.fd(), static_cast<std::uint32_t>(i % 2));
    if (i % 3 == 1) local.cancel();
    if (i % 3 == 2) local.prepare(recording.fd(), 0);  // replaces a request maybe not yet taken
  }
  ahead.prepare(recording.fd(), 1);
  ahead.waitIdle();
  // A worker let go with its object closes its duplicate once its reads are done, on
  // its own time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls because the last duplicates may be closed after their objects are gone. After ten
  // seconds it gives up, and the check below reports the difference.
  while (OpenDescriptors() != before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
