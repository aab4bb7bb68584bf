#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "export/avi_layout.h"
#include "export/export_files.h"
#include "export/export_pipeline.h"
#include "export/slot_ring.h"
#include "export/spread_flush.h"
#include "export/video_writer.h"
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

// A disk that records the write-back asked of it; its waits can be held.
struct FakeWriteBack {
  struct Call {
    char kind;  // 's' started, 'w' waited for
    std::uint64_t offset, size;
    bool operator==(const Call& o) const { return kind == o.kind && offset == o.offset && size == o.size; }
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Call> calls;
  std::shared_future<void> waitsReturn;  // when valid, every wait returns only once it is ready

  WriteBackCalls writeBack() {
    return {[this](std::uint64_t offset, std::uint64_t size) { note({'s', offset, size}); },
            [this](std::uint64_t offset, std::uint64_t size) {
              note({'w', offset, size});
              if (waitsReturn.valid()) waitsReturn.wait();
            }};
  }
  void note(Call call) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(call);
    }
    changed.notify_all();
  }
  // Returns once `count` calls have been made.
  void awaitCalls(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return calls.size() >= count; });
  }
  std::vector<Call> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// Each step written is handed to the disk once, in order, and the step handed `lag`
// steps before is waited for; what is short of a step is left to the final flush.
TEST(SpreadFlushTest, EachStepIsStartedOnceInOrderAndWaitedForLagStepsLater) {
  FakeWriteBack disk;
  {
    SpreadFlush flush(disk.writeBack(), 16, 2);
    flush.writtenUpTo(10);  // short of a step: nothing yet
    flush.writtenUpTo(16);
    disk.awaitCalls(1);
    flush.writtenUpTo(40);
    disk.awaitCalls(2);
    flush.writtenUpTo(56);
    disk.awaitCalls(4);
    flush.writtenUpTo(60);  // short of the next step
    flush.finish();
  }
  const std::vector<FakeWriteBack::Call> expected{{'s', 0, 16}, {'s', 16, 24}, {'s', 40, 16}, {'w', 0, 16}};
  EXPECT_EQ(disk.taken(), expected);
}

// A disk that is slow to answer never holds up the writer: while a wait is held, every
// report returns at once, and the next start takes in everything written meanwhile in
// one call. Finishing waits for the held call to return, and starts nothing after it.
TEST(SpreadFlushTest, AWriterIsNeverHeldUpByASlowDiskAndFinishWaitsForTheCallUnderWay) {
  FakeWriteBack disk;
  std::promise<void> release;
  disk.waitsReturn = release.get_future().share();
  SpreadFlush flush(disk.writeBack(), 8, 1);
  flush.writtenUpTo(8);
  disk.awaitCalls(1);
  flush.writtenUpTo(16);
  disk.awaitCalls(3);  // the second start, then the first step's wait, which is held
  for (std::uint64_t upTo = 24; upTo <= 8000; upTo += 8) flush.writtenUpTo(upTo);
  std::atomic<bool> finished{false};
  std::thread finisher([&] {
    flush.finish();
    finished = true;
  });
  release.set_value();
  finisher.join();
  EXPECT_TRUE(finished);
  const std::vector<FakeWriteBack::Call> calls = disk.taken();
  ASSERT_GE(calls.size(), 3u);
  const std::vector<FakeWriteBack::Call> first{{'s', 0, 8}, {'s', 8, 8}, {'w', 0, 8}};
  EXPECT_EQ(std::vector<FakeWriteBack::Call>(calls.begin(), calls.begin() + 3), first);
  // After the held wait: at most the one start of all written meanwhile, and its wait.
  EXPECT_LE(calls.size(), 5u);
  if (calls.size() >= 4) {
    EXPECT_EQ(calls[3], (FakeWriteBack::Call{'s', 16, 8000 - 16}));
  }
}

// `size` bytes that differ from place to place, and pieces of them of uneven sizes.
struct PiecedBytes {
  std::vector<std::uint8_t> bytes;
  std::vector<BytePiece> pieces;
  explicit PiecedBytes(std::size_t size) : bytes(size) {
    std::uint32_t x = 2463534242u;
    for (std::uint8_t& b : bytes) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
    for (std::size_t at = 0, k = 0; at < size; ++k) {
      const std::size_t piece = std::min<std::size_t>(size - at, 1 + (k * 7919) % 70000);
      pieces.push_back({bytes.data() + at, piece});
      at += piece;
    }
  }
};

constexpr std::size_t kMiB = 1u << 20;

// Whatever the length, against the disk's blocks and the writer's own buffer, the file
// holds the bytes given, in order, and nothing more, once finished; given in one call or
// in many.
TEST(VideoWriterTest, TheFileHoldsExactlyTheBytesGivenWhateverTheirLength) {
  const struct {
    const char* description;
    std::size_t size;
  } rows[] = {
      {"less than a disk block", 1000},
      {"one disk block exactly", 4096},
      {"a byte past a disk block", 4097},
      {"a byte short of the writer's buffer", 8 * kMiB - 1},
      {"the writer's buffer exactly", 8 * kMiB},
      {"a byte past the writer's buffer", 8 * kMiB + 1},
      {"several buffers and part of a block", 3 * 8 * kMiB + 4096 + 123},
  };
  TempDir dir;
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const PiecedBytes given(row.size);
    for (const bool oneCall : {true, false}) {
      const std::string path = dir.file("video" + std::to_string(n++) + ".avi");
      const FileHandle file(OpenDescriptor(path, OpenMode::CreateNew));
      ASSERT_TRUE(file.isOpen());
      {
        VideoWriter writer(file, 1 * kMiB, 2);
        if (oneCall) {
          ASSERT_TRUE(writer.append(given.pieces.data(), given.pieces.size()));
        } else {
          for (const BytePiece& piece : given.pieces) ASSERT_TRUE(writer.append(&piece, 1));
        }
        ASSERT_TRUE(writer.finish());
        EXPECT_FALSE(writer.straightToDisk()) << "the file goes on through the cache, as it was opened";
      }
      EXPECT_TRUE(ReadFileBytes(path) == given.bytes) << (oneCall ? "in one call" : "a piece a call");
    }
  }
}

// A file size limit cuts a write straight to the disk short: at a disk block's end, the
// next write is refused; inside a block, the rest goes through the cache. Either way the
// write fails as the limit tells (EFBIG), never as the disk's alignment would, and the
// file holds every byte given up to the limit.
TEST(VideoWriterTest, AWriteCutShortByAFileSizeLimitFailsAsTheLimitTells) {
  SKIP_ON_WINDOWS("Windows has no file-size limit to set");
  const struct {
    const char* description;
    std::size_t limit;
  } rows[] = {
      {"a limit at a disk block's end, past the first buffer", 8 * kMiB + 8192},
      {"a limit inside a disk block, past the first buffer", 8 * kMiB + 5000},
      {"a limit inside the first buffer", 3 * kMiB + 77},
  };
  TempDir dir;
  const PiecedBytes given(20 * kMiB);
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const std::string path = dir.file("limited" + std::to_string(n++) + ".avi");
    const FileHandle file(OpenDescriptor(path, OpenMode::CreateNew));
    ASSERT_TRUE(file.isOpen());
    int error = 0;
    {
      const FileSizeLimit limit(row.limit);
      VideoWriter writer(file, 1 * kMiB, 2);
      errno = 0;
      const bool written = writer.append(given.pieces.data(), given.pieces.size()) && writer.finish();
      error = errno;
      EXPECT_FALSE(written);
    }
    EXPECT_EQ(error, EFBIG);
    const std::vector<std::uint8_t> kept = ReadFileBytes(path);
    EXPECT_EQ(kept.size(), row.limit);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), given.bytes.begin())) << "the bytes kept are not those given";
  }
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
