#include "export/export_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

#include "export/export_files.h"
#include "export/slot_ring.h"
#include "export/video_writer.h"
#include "recording/recording_format.h"

namespace {

// Each buffer of the ring holds this much of the recording: 128 blocks.
constexpr std::size_t kSlotBytes = 8u << 20;
// Buffers in the ring (64 MiB in all): enough that a stage held up for a moment (a write
// waiting for the disk, a thread put aside by a busy processor) does not stop the others. Measured on the largest recording, four buffers held the source's hash, the
// slowest stage, up by 0.4-1.0 s; eight brought that to 0.2 s, and sixteen did no better.
constexpr std::size_t kSlots = 8;
// A picture may say it is up to a whole block long, so it can run this far into the
// next block: each buffer reads that much past its own bytes.
constexpr std::size_t kOverrunBytes = kFrameHeaderSize;
// Threads checking and hashing pictures, taking the turns by turns.
constexpr std::size_t kPictureWorkers = 2;
// Where the video goes through the page cache (see video_writer.h), it is handed to the
// disk in stretches of this size as it is written, behind the writer, and the stretch
// handed kWriteBackLag stretches before is waited for: the page cache holds little of the
// video, and the final flush has little left to wait for, while a disk that takes a
// moment to answer does not hold up the writes.
constexpr std::uint64_t kWriteBackBytes = 16ull << 20;
constexpr std::size_t kWriteBackLag = 4;

// One buffer of the ring and what the reader found in it.
struct Slot {
  std::vector<std::uint8_t> bytes;
  std::uint64_t offset = 0;  // where in the recording it starts
  std::size_t size = 0;      // its own bytes, without the overrun
  // The blocks of the stretch whose headers lie in it, as places in the stretch.
  std::size_t firstBlock = 0;
  std::size_t endBlock = 0;
  // The video's bytes it gives, in order: its pictures, and the layout's framing
  // between them, kept in `framing`.
  std::vector<std::uint8_t> framing;
  std::vector<BytePiece> pieces;
};

class Pipeline {
 public:
  explicit Pipeline(const PipelineWork& work)
      : m_work(work),
        m_blocks(*work.blocks),
        m_firstChunk(FrameBlockOffset(m_blocks.front().index) / kSlotBytes),
        m_turns(FrameBlockOffset(m_blocks.back().index) / kSlotBytes - m_firstChunk + 1),
        m_videoHashStage(kPictureWorkers),
        m_writeStage(kPictureWorkers + 1),
        m_consumerStage(kPictureWorkers + 2),
        m_ring(kSlots, work.eachPicture ? kPictureWorkers + 3 : kPictureWorkers + 2),
        m_slots(kSlots) {
    for (Slot& slot : m_slots) slot.bytes.resize(kSlotBytes + kOverrunBytes);
  }

  PipelineOutcome run() {
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < kPictureWorkers; ++worker) {
      threads.emplace_back([this, worker] { checkPictures(worker); });
    }
    threads.emplace_back([this] { hashVideo(); });
    threads.emplace_back([this] { writeVideo(); });
    if (m_work.eachPicture) threads.emplace_back([this] { giveEachPicture(); });
    threads.emplace_back([this] { hashSource(); });
    read();
    for (std::thread& thread : threads) thread.join();
    if (m_outcome.stop == PipelineOutcome::Stop::None &&
        (m_framesWritten != m_work.layout->frameCount() || m_written != m_work.layout->fileSize() || !m_sourceDone)) {
      m_outcome.stop = PipelineOutcome::Stop::VideoWrite;
    }
    m_outcome.sourceHashed = m_sourceDone;
    return m_outcome;
  }

 private:
  // The first stop wins; every stage ends at its next wait.
  void stopWith(PipelineOutcome::Stop stop, int error = 0) {
    {
      std::lock_guard<std::mutex> lock(m_stopMutex);
      if (m_outcome.stop == PipelineOutcome::Stop::None) {
        m_outcome.stop = stop;
        m_outcome.writeError = error;
      }
    }
    m_ring.stop();
  }

  // True, stopping every stage, once the export is cancelled.
  bool cancelled() {
    if (m_work.cancel == nullptr || !m_work.cancel->load()) return false;
    stopWith(PipelineOutcome::Stop::Cancelled);
    return true;
  }

  const std::uint8_t* pictureOf(const Slot& slot, std::size_t block) const {
    return slot.bytes.data() + (FrameBlockOffset(m_blocks[block].index) - slot.offset) + kFrameHeaderSize;
  }

  // On the calling thread: fills the ring in order, then tells the stages the end.
  void read() {
    std::size_t block = 0;
    std::size_t frame = 0;
    std::uint64_t turn = 0;
    for (; turn < m_turns; ++turn) {
      if (cancelled() || !m_ring.waitToFill(turn)) break;
      Slot& slot = m_slots[turn % kSlots];
      slot.offset = (m_firstChunk + turn) * kSlotBytes;
      slot.size = static_cast<std::size_t>(std::min<std::uint64_t>(kSlotBytes, m_work.sourceSize - slot.offset));
      const std::size_t reading =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSlotBytes + kOverrunBytes, m_work.sourceSize - slot.offset));
      if (!m_work.source->readAt(slot.offset, slot.bytes.data(), reading)) {
        stopWith(PipelineOutcome::Stop::SourceRead);
        break;
      }
      slot.firstBlock = block;
      for (; block < m_blocks.size() && FrameBlockOffset(m_blocks[block].index) < slot.offset + slot.size; ++block) {
        const std::uint8_t* header = slot.bytes.data() + (FrameBlockOffset(m_blocks[block].index) - slot.offset);
        if (m_work.afterRead && !m_work.afterRead(block, header)) {
          stopWith(PipelineOutcome::Stop::ByReader);
          m_ring.finish(turn);
          return;
        }
      }
      slot.endBlock = block;
      frame = frameVideo(slot, frame);
      m_ring.filled(turn);
    }
    m_ring.finish(turn);
  }

  // Lays out the video's bytes the slot gives: each exported picture in place in the
  // buffer, the framing the layout puts before and after it copied beside. Returns the
  // next frame's number.
  std::size_t frameVideo(Slot& slot, std::size_t frame) const {
    const AviLayout& layout = *m_work.layout;
    slot.framing.clear();
    slot.pieces.clear();
    // Places in `framing` first, made pointers once it has stopped growing.
    std::vector<std::size_t> framingEnds;
    for (std::size_t block = slot.firstBlock; block < slot.endBlock; ++block) {
      if (!m_blocks[block].stamp.hasPicture) continue;
      layout.appendBefore(frame, slot.framing);
      framingEnds.push_back(slot.framing.size());
      layout.appendAfter(frame, slot.framing);
      framingEnds.push_back(slot.framing.size());
      ++frame;
    }
    std::size_t at = 0, end = 0;
    const auto framed = [&](std::size_t upTo) {
      if (upTo > at) slot.pieces.push_back({slot.framing.data() + at, upTo - at});
      at = upTo;
    };
    for (std::size_t block = slot.firstBlock; block < slot.endBlock; ++block) {
      const BlockRecord& record = m_blocks[block];
      if (!record.stamp.hasPicture) continue;
      framed(framingEnds[end++]);
      slot.pieces.push_back({pictureOf(slot, block), record.stamp.jpegLength});
      framed(framingEnds[end++]);
    }
    return frame;
  }

  // Runs `work` on each turn in order as stage `stage`, until the end or a stop.
  template <typename Work>
  void eachTurn(std::size_t stage, Work work) {
    for (std::uint64_t turn = 0; m_ring.waitToTake(turn); ++turn) {
      if (cancelled()) return;
      work(turn, m_slots[turn % kSlots]);
      m_ring.done(stage, turn);
    }
  }

  // Each exported picture's digest and what a decoder makes of it, for the frame list.
  void checkPictures(std::size_t worker) {
    eachTurn(worker, [this, worker](std::uint64_t turn, const Slot& slot) {
      if (turn % kPictureWorkers != worker) return;
      for (std::size_t block = slot.firstBlock; block < slot.endBlock; ++block) {
        BlockRecord& record = m_blocks[block];
        if (!record.stamp.hasPicture) continue;
        const std::uint8_t* picture = pictureOf(slot, block);
        record.pictureDigest = Sha256Of(picture, record.stamp.jpegLength);
        std::uint32_t width = 0, height = 0;
        const PictureSoundness soundness =
            m_work.probe ? m_work.probe(picture, record.stamp.jpegLength, width, height) : PictureSoundness::Whole;
        if (soundness == PictureSoundness::DoesNotDecode) record.outcome = BlockOutcome::ExportedNotDecoding;
        if (soundness == PictureSoundness::DecodesInPart) record.outcome = BlockOutcome::ExportedDecodesInPart;
      }
    });
  }

  void hashVideo() {
    Sha256 hash;
    eachTurn(m_videoHashStage, [&hash](std::uint64_t, const Slot& slot) {
      for (const BytePiece& piece : slot.pieces) hash.update(piece.data, piece.size);
    });
    m_outcome.videoDigest = hash.finish();
  }

  void writeVideo() {
    VideoWriter writer(*m_work.video, kWriteBackBytes, kWriteBackLag);
    bool failed = false;
    eachTurn(m_writeStage, [&](std::uint64_t, const Slot& slot) {
      if (failed || slot.pieces.empty()) return;
      if (!writer.append(slot.pieces.data(), slot.pieces.size())) {
        failed = true;
        stopWith(PipelineOutcome::Stop::VideoWrite, errno);
        return;
      }
      for (const BytePiece& piece : slot.pieces) m_written += piece.size;
      for (std::size_t block = slot.firstBlock; block < slot.endBlock; ++block) {
        if (m_blocks[block].stamp.hasPicture) ++m_framesWritten;
      }
    });
    if (!failed && !m_ring.stopped() && !writer.finish()) stopWith(PipelineOutcome::Stop::VideoWrite, errno);
  }

  void giveEachPicture() {
    eachTurn(m_consumerStage, [this](std::uint64_t, const Slot& slot) {
      for (std::size_t block = slot.firstBlock; block < slot.endBlock; ++block) {
        const BlockRecord& record = m_blocks[block];
        if (!record.stamp.hasPicture) continue;
        if (!m_work.eachPicture(pictureOf(slot, block), record.stamp.jpegLength, record.stamp)) {
          stopWith(PipelineOutcome::Stop::ByConsumer);
          return;
        }
      }
    });
  }

  // The whole recording in order. Where a buffer of the ring holds the part to hash, it is
  // hashed there; the rest (before and after the stretch, and the stretch's start when
  // the part before it took longer to hash than the ring to pass it) it reads itself, so
  // the stretch never waits for the hash of what lies before it.
  void hashSource() {
    Sha256 hash;
    std::vector<std::uint8_t> own;
    for (std::uint64_t chunk = 0; chunk * kSlotBytes < m_work.sourceSize; ++chunk) {
      if (m_ring.stopped() || cancelled()) return;
      const std::uint64_t offset = chunk * kSlotBytes;
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kSlotBytes, m_work.sourceSize - offset));
      if (chunk >= m_firstChunk && chunk - m_firstChunk < m_turns) {
        const std::uint64_t turn = chunk - m_firstChunk;
        const SlotRing::Follow follow = m_ring.follow(turn);
        if (follow == SlotRing::Follow::Ended) return;
        if (follow == SlotRing::Follow::Held) {
          hash.update(m_slots[turn % kSlots].bytes.data(), size);
          m_ring.followed(turn);
          continue;
        }
      }
      own.resize(kSlotBytes);
      if (!m_work.source->readAt(offset, own.data(), size)) {
        stopWith(PipelineOutcome::Stop::SourceRead);
        return;
      }
      hash.update(own.data(), size);
    }
    m_outcome.sourceDigest = hash.finish();
    m_sourceDone = true;
  }

  const PipelineWork& m_work;
  std::vector<BlockRecord>& m_blocks;
  const std::uint64_t m_firstChunk;  // the recording's chunk of kSlotBytes turn 0 reads
  const std::uint64_t m_turns;
  const std::size_t m_videoHashStage;
  const std::size_t m_writeStage;
  const std::size_t m_consumerStage;
  SlotRing m_ring;
  std::vector<Slot> m_slots;
  std::mutex m_stopMutex;
  PipelineOutcome m_outcome;       // stop under m_stopMutex; the digests by their own stage
  std::uint64_t m_written = 0;     // the writer's
  std::size_t m_framesWritten = 0; // the writer's
  bool m_sourceDone = false;       // the source hash's
};

}  // namespace

PipelineOutcome RunExportPipeline(const PipelineWork& work) {
  if (work.blocks == nullptr || work.blocks->empty()) return {};
  Pipeline pipeline(work);
  return pipeline.run();
}
