#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/avi_layout.h"
#include "export/export_files.h"
#include "export/export_pipeline.h"
#include "export/slot_ring.h"
#include "recording/file_system.h"
#include "recording/header_scan.h"
#include "recording/recording_format.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

// Fills turn `turn` at once; the test knows its buffer is free.
void Fill(SlotRing& ring, std::uint64_t turn) {
  ASSERT_TRUE(ring.freeToFill(turn));
  ASSERT_TRUE(ring.waitToFill(turn));
  ring.filled(turn);
}

TEST(SlotRingTest, ABufferIsFilledAgainOnlyOnceEveryStageIsDoneWithIt) {
  SlotRing ring(2, 2);
  Fill(ring, 0);
  Fill(ring, 1);
  EXPECT_FALSE(ring.freeToFill(2)) << "no stage is done with turn 0";
  ASSERT_TRUE(ring.waitToTake(0));
  ring.done(0, 0);
  EXPECT_FALSE(ring.freeToFill(2)) << "the second stage still reads turn 0";
  ring.done(1, 0);
  EXPECT_TRUE(ring.freeToFill(2));
  EXPECT_FALSE(ring.freeToFill(3)) << "turn 1's buffer is still read";
  ring.done(0, 1);
  ring.done(1, 1);
  EXPECT_TRUE(ring.freeToFill(3));
}

// A follower behind the ring is told a turn is gone and holds nothing up; once it finds a
// turn still in the ring, the ring waits for it as for a stage.
TEST(SlotRingTest, AFollowerBehindTheRingHoldsNothingUpUntilItJoins) {
  SlotRing ring(2, 1);
  for (std::uint64_t turn = 0; turn < 4; ++turn) {
    Fill(ring, turn);
    ring.done(0, turn);
  }
  EXPECT_EQ(ring.follow(0), SlotRing::Follow::Gone);
  EXPECT_EQ(ring.follow(1), SlotRing::Follow::Gone);
  EXPECT_TRUE(ring.freeToFill(4)) << "a follower that has not joined holds nothing";
  EXPECT_EQ(ring.follow(2), SlotRing::Follow::Held);
  EXPECT_FALSE(ring.freeToFill(4)) << "turn 2 is the follower's now";
  ring.followed(2);
  EXPECT_TRUE(ring.freeToFill(4));
  EXPECT_FALSE(ring.freeToFill(5)) << "after joining, every later turn waits for the follower";
  EXPECT_EQ(ring.follow(3), SlotRing::Follow::Held);
  ring.followed(3);
  EXPECT_TRUE(ring.freeToFill(5));
}

TEST(SlotRingTest, TheEndAndAStopAnswerEveryWait) {
  SlotRing finished(2, 1);
  Fill(finished, 0);
  finished.finish(1);
  EXPECT_TRUE(finished.waitToTake(0));
  EXPECT_FALSE(finished.waitToTake(1));
  EXPECT_EQ(finished.follow(1), SlotRing::Follow::Ended);

  SlotRing stopped(2, 1);
  Fill(stopped, 0);
  Fill(stopped, 1);
  stopped.stop();
  EXPECT_TRUE(stopped.stopped());
  EXPECT_FALSE(stopped.waitToFill(2));
  EXPECT_FALSE(stopped.waitToTake(0));
  EXPECT_EQ(stopped.follow(0), SlotRing::Follow::Ended);
}

// Many pieces, more than one system call takes, land one after another as one run.
TEST(WritePiecesTest, PiecesLandInOrderAsOneRun) {
  TempDir dir;
  const std::string path = dir.file("pieces.bin");
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<BytePiece> pieces;
  std::vector<std::uint8_t> expected(7, 0xEE);  // bytes before the run stay
  for (int k = 0; k < 3000; ++k) {
    data.emplace_back(static_cast<std::size_t>(1 + k % 37), static_cast<std::uint8_t>(k));
  }
  for (const auto& piece : data) {
    pieces.push_back({piece.data(), piece.size()});
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  ASSERT_TRUE(WriteFileBytes(path, std::vector<std::uint8_t>(7, 0xEE)));
  {
    FileHandle file(OpenDescriptor(path, OpenMode::WriteNoFollow));
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(WritePieces(file, 7, pieces.data(), pieces.size()));
  }
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// The pipeline on its own: the consumer of pictures gets each exported picture once, in
// the video's order, and its stop ends the run with nothing more given.
class ExportPipelineTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string recordingPath = dir.file("REC.DAT");
  std::vector<BlockRecord> blocks;
  std::vector<std::uint32_t> sizes;

  void SetUp() override {
    RecordingSpec spec = SmallRecordingSpec(300);
    spec.damaged = {{5, FrameDamage::WrongMagic}, {140, FrameDamage::WrongMagic}};
    ASSERT_TRUE(WriteRecording(recordingPath, spec));
    const auto bytes = ReadFileBytes(recordingPath);
    for (std::uint32_t i = 0; i < 300; ++i) {
      BlockRecord block;
      block.index = i;
      block.stamp = StampFromHeader(bytes.data() + FrameBlockOffset(i));
      if (!block.stamp.hasPicture) block.outcome = BlockOutcome::SkippedDamagedHeader;
      if (block.stamp.hasPicture) sizes.push_back(block.stamp.jpegLength);
      blocks.push_back(block);
    }
  }
};

TEST_F(ExportPipelineTest, EachPictureIsGivenOnceInTheVideosOrderAndAStopEndsTheRun) {
  const auto bytes = ReadFileBytes(recordingPath);
  const AviLayout layout(sizes, AviStreamInfo{});
  for (const std::size_t stopAt : {std::size_t{0}, std::size_t{200}, sizes.size()}) {
    SCOPED_TRACE(stopAt);
    const FileHandle source(OpenDescriptor(recordingPath, OpenMode::Read));
    const FileHandle video(OpenDescriptor(dir.file("v" + std::to_string(stopAt) + ".avi"), OpenMode::CreateNew));
    ASSERT_TRUE(source.isOpen() && video.isOpen());
    std::vector<std::uint32_t> given;  // the frame numbers, in the order given
    bool allAsStored = true;
    PipelineWork work;
    work.source = &source;
    work.sourceSize = bytes.size();
    work.blocks = &blocks;
    work.layout = &layout;
    work.video = &video;
    work.eachPicture = [&](const std::uint8_t* picture, std::size_t size, const BlockStamp& stamp) {
      if (given.size() == stopAt) return false;
      const std::uint8_t* stored = bytes.data() + FrameBlockOffset(static_cast<std::uint32_t>(stamp.frameNumber)) +
                                   kFrameHeaderSize;
      allAsStored = allAsStored && size == stamp.jpegLength && std::equal(picture, picture + size, stored);
      given.push_back(static_cast<std::uint32_t>(stamp.frameNumber));
      return true;
    };
    const PipelineOutcome outcome = RunExportPipeline(work);
    EXPECT_TRUE(allAsStored);
    ASSERT_EQ(given.size(), stopAt);
    std::vector<std::uint32_t> expected;
    for (const BlockRecord& block : blocks) {
      if (block.stamp.hasPicture && expected.size() < stopAt) expected.push_back(block.index);
    }
    EXPECT_EQ(given, expected);
    if (stopAt == sizes.size()) {
      EXPECT_EQ(outcome.stop, PipelineOutcome::Stop::None);
      EXPECT_TRUE(outcome.sourceHashed);
      EXPECT_EQ(FileSize(dir.file("v" + std::to_string(stopAt) + ".avi")), layout.fileSize());
    } else {
      EXPECT_EQ(outcome.stop, PipelineOutcome::Stop::ByConsumer);
    }
  }
}

}  // namespace
