#include "salvage/frame_finder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

#include "salvage/frame_check.h"
#include "salvage/picture_checks.h"
#include "salvage/read_ahead.h"

namespace {

constexpr std::uint64_t kStep = 512;

std::uint64_t NextStep(std::uint64_t offset) { return (offset + kStep - 1) / kStep * kStep; }

// A candidate whose picture runs over its cluster's end and did not decode there: it
// waits for a later cluster that completes it.
struct Waiting {
  std::uint64_t start = 0;
  BlockStamp stamp;
  std::uint32_t lastCluster = 0;     // the end of the window its continuation may lie in
  std::vector<std::uint8_t> bytes;   // the block as it lay in the source, zero past the end
  std::vector<std::uint32_t> heads;  // lengths its first part may have: each cluster end inside the picture
};

class Finder {
 public:
  Finder(SourceStream& stream, const FileHandle& source, std::uint64_t size, const CardLayout& layout,
         const BlockKeeper& keep, const std::atomic<bool>& stop,
         const std::function<void(const FindProgress&)>& progress, unsigned checkThreads)
      : m_stream(stream), m_source(source), m_size(size), m_layout(layout), m_keep(keep), m_stop(stop),
        m_progress(progress), m_checks(checkThreads) {}

  FindOutcome run() {
    m_block.resize(kFrameBlockSize);
    m_picture.resize(kFrameBlockSize);
    m_candidates.resize(m_checks.capacity());
    ReadAhead reads(m_stream, kReadBytes, kFrameBlockSize, kReadsAhead);
    const FindOutcome outcome = pass(reads);
    m_checks.dropAll();  // before the buffers the checks read go
    return outcome;
  }

 private:
  FindOutcome pass(ReadAhead& reads) {
    std::uint64_t pos = 0;
    bool streamDone = false;
    while (!m_keepFailed) {
      if (m_stop.load(std::memory_order_relaxed)) return FindOutcome::Stopped;
      const std::uint64_t end = m_base + m_filled;
      if (!streamDone && pos + kFrameBlockSize > end) {
        if (!takeNextRead(reads, pos)) {
          if (m_stop.load(std::memory_order_relaxed)) return FindOutcome::Stopped;
          streamDone = true;
        }
        if (m_progress) m_progress({m_base + m_filled, m_size, m_foundCount});
        continue;
      }
      if (pos >= end) break;
      pos = examine(reads, pos);
    }
    while (!m_waiting.empty() && !m_keepFailed) keepOldestAsPartial();
    return m_keepFailed ? FindOutcome::KeepFailed : FindOutcome::Done;
  }

  // Takes the read after the one looked at as the read ahead, when it is not taken
  // already, with the last block's worth of bytes at hand copied in front of it, so that
  // a block across the two lies whole in it. Without `wait`, only when that read is
  // done. False when there is no read ahead: the source ended, or it is not read yet.
  bool takeReadAhead(ReadAhead& reads, bool wait) {
    if (m_ahead.data != nullptr) return true;
    if (m_sourceEnded || (!wait && !reads.nextReady())) return false;
    const ReadAhead::Chunk next = reads.next();
    if (next.size == 0) {
      m_sourceEnded = true;
      return false;
    }
    const std::size_t kept = std::min(m_filled, kFrameBlockSize);
    m_ahead.chunk = next;
    m_ahead.data = next.data - kept;
    m_ahead.base = next.offset - kept;
    m_ahead.filled = kept + next.size;
    if (kept > 0) std::memcpy(m_ahead.data, m_data + (m_filled - kept), kept);
    return true;
  }

  // Moves on from the read looked at to the next, whose bytes start with the last
  // block's worth of this one's, so every candidate from `pos` on has its whole block
  // at hand; false at the end of the source.
  bool takeNextRead(ReadAhead& reads, std::uint64_t pos) {
    if (!takeReadAhead(reads, true)) return false;
    // The checks before `pos` are the only ones that read the buffer given back below:
    // a block that does not lie whole in it is checked from the read ahead.
    m_checks.dropBefore(pos);
    if (m_data != nullptr) reads.giveBack(m_chunk);
    m_chunk = m_ahead.chunk;
    m_data = m_ahead.data;
    m_base = m_ahead.base;
    m_filled = m_ahead.filled;
    m_ahead = {};
    return true;
  }

  // The whole block at `offset` (at or after the pass's place), from the read looked at
  // or the read ahead; null when it is in neither yet.
  const std::uint8_t* wholeBlockAt(ReadAhead& reads, std::uint64_t offset) {
    if (offset + kFrameBlockSize <= m_base + m_filled) return at(offset);
    if (!takeReadAhead(reads, false) || offset + kFrameBlockSize > m_ahead.base + m_ahead.filled) return nullptr;
    return m_ahead.data + (offset - m_ahead.base);
  }

  // Hands the checks of the candidates ahead of `pos` whose whole block is at hand, and
  // whose header and end marker pass, over to the workers, as far as they have room: in
  // batches of a quarter of their room or more, so that the workers and the pass seldom
  // meet at the lock, unless the check at `pos` itself is still to hand over.
  void handOverAhead(ReadAhead& reads, std::uint64_t pos) {
    if (!m_checks.handsOver()) return;
    const std::size_t room = m_checks.dropBefore(pos);
    if (m_handedUpTo > pos && room < m_checks.capacity() / 4) return;
    m_handedUpTo = std::max(m_handedUpTo, pos);
    std::size_t count = 0;
    for (; count < room; m_handedUpTo += kStep) {
      const std::uint8_t* p = wholeBlockAt(reads, m_handedUpTo);
      if (p == nullptr) break;
      BlockStamp stamp;
      if (HeaderStartsBlock(p, stamp) && PictureStartsStream(p + kFrameHeaderSize, kFrameBodySize) &&
          EndsAtLength(p + kFrameHeaderSize, stamp.jpegLength)) {
        m_candidates[count++] = {m_handedUpTo, p, stamp.jpegLength};
      }
    }
    m_checks.handOver(m_candidates.data(), count);
  }

  const std::uint8_t* at(std::uint64_t offset) const { return m_data + (offset - m_base); }
  std::size_t availableAt(std::uint64_t offset) const { return static_cast<std::size_t>(m_base + m_filled - offset); }

  // Looks at one 512-byte step; the offset of the next step to look at.
  std::uint64_t examine(ReadAhead& reads, std::uint64_t pos) {
    const std::uint8_t* p = at(pos);
    const std::size_t available = availableAt(pos);
    const std::uint32_t cluster = m_layout.clusterAt(pos);
    const bool clusterStart = cluster != 0 && m_layout.clusterStart(cluster) == pos;
    if (clusterStart) keepExpired(cluster);

    BlockStamp stamp;
    const bool candidate = available >= kFrameHeaderSize + 3 && HeaderStartsBlock(p, stamp) &&
                           PictureStartsStream(p + kFrameHeaderSize, available - kFrameHeaderSize);
    if (!candidate) {
      if (clusterStart && !m_waiting.empty()) {
        const std::uint64_t next = completeWaiting(pos);
        if (next != 0) return next;
      }
      return pos + kStep;
    }
    const std::uint32_t length = stamp.jpegLength;
    if (available >= kFrameHeaderSize + length && EndsAtLength(p + kFrameHeaderSize, length)) {
      handOverAhead(reads, pos);
      std::optional<BlockDigests> digests;
      if (m_checks.isWhole(pos, p, length, digests)) {
        keepContiguous(pos, stamp, FoundHow::Whole, digests);
        return NextStep(pos + kFrameHeaderSize + length);
      }
    }
    if (cluster != 0) {
      if (joinAlongChain(pos, cluster, stamp)) return pos + kStep;
      if (startWaiting(pos, cluster, stamp)) return pos + kStep;
    }
    keepContiguous(pos, stamp, FoundHow::Partial);
    return pos + kStep;
  }

  // The block's bytes from `pos` as they lie in the buffer, zero past the source's end.
  void copyContiguous(std::uint64_t pos, std::uint8_t* out) const {
    const std::size_t have = std::min(availableAt(pos), kFrameBlockSize);
    std::memcpy(out, at(pos), have);
    std::memset(out + have, 0, kFrameBlockSize - have);
  }

  void keepContiguous(std::uint64_t pos, const BlockStamp& stamp, FoundHow how,
                      const std::optional<BlockDigests>& digests = std::nullopt) {
    const auto have = static_cast<std::uint32_t>(std::min(availableAt(pos), kFrameBlockSize));
    const std::uint8_t* block = at(pos);
    if (have < kFrameBlockSize) {
      copyContiguous(pos, m_block.data());
      block = m_block.data();
    }
    keepBlock(block, stamp, how, {{pos, have}}, digests);
  }

  // `digests` when they are known already, from the block's check on a worker.
  void keepBlock(const std::uint8_t* block, const BlockStamp& stamp, FoundHow how, std::vector<BlockPiece> pieces,
                 const std::optional<BlockDigests>& digests = std::nullopt) {
    FoundBlock found;
    found.stamp = stamp;
    found.how = how;
    found.pieces = std::move(pieces);
    const BlockDigests known = digests ? *digests : DigestsOfBlock(block, stamp.jpegLength);
    found.pictureDigest = known.picture;
    found.blockDigest = known.block;
    if (!m_keep(block, found)) {
      m_keepFailed = true;
      return;
    }
    ++m_foundCount;
  }

  // Copies `length` source bytes at `offset` into `out`, from the buffer where they are
  // in it, else with a read of their own.
  bool copySource(std::uint64_t offset, std::uint32_t length, std::uint8_t* out) const {
    if (offset >= m_base && offset + length <= m_base + m_filled) {
      std::memcpy(out, at(offset), length);
      return true;
    }
    return m_source.readAt(offset, out, length);
  }

  // Follows the allocation table's chain from the block's cluster: a block of a file
  // whose table entries still stand is put together from the clusters it names.
  bool joinAlongChain(std::uint64_t pos, std::uint32_t cluster, const BlockStamp& stamp) {
    if (m_layout.nextInChain(cluster) == 0) return false;
    std::vector<BlockPiece> pieces;
    std::uint64_t head = std::min<std::uint64_t>(m_layout.clusterStart(cluster + 1) - pos, kFrameBlockSize);
    pieces.push_back({pos, static_cast<std::uint32_t>(head)});
    std::uint64_t got = head;
    std::uint32_t current = cluster;
    while (got < kFrameBlockSize) {
      current = m_layout.nextInChain(current);
      if (current == 0) return false;
      const std::uint64_t offset = m_layout.clusterStart(current);
      const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_layout.clusterBytes, kFrameBlockSize - got));
      if (offset + length > m_size) return false;
      BlockPiece& last = pieces.back();
      if (last.offset + last.length == offset) {
        last.length += length;
      } else {
        pieces.push_back({offset, length});
      }
      got += length;
    }
    if (pieces.size() == 1) return false;  // the chain is the contiguous run, already tried
    std::size_t filled = 0;
    for (const BlockPiece& piece : pieces) {
      if (!copySource(piece.offset, piece.length, m_block.data() + filled)) return false;
      filled += piece.length;
    }
    if (!PictureIsWhole(m_block.data() + kFrameHeaderSize, stamp.jpegLength)) return false;
    keepBlock(m_block.data(), stamp, FoundHow::Joined, std::move(pieces));
    return true;
  }

  // Sets the candidate aside when its picture runs over its cluster's end; false when
  // it does not, so nothing later can complete it.
  bool startWaiting(std::uint64_t pos, std::uint32_t cluster, const BlockStamp& stamp) {
    Waiting waiting;
    const std::uint64_t pictureEnd = kFrameHeaderSize + stamp.jpegLength;
    for (std::uint64_t head = m_layout.clusterStart(cluster + 1) - pos; head < pictureEnd;
         head += m_layout.clusterBytes) {
      if (head > kFrameHeaderSize) waiting.heads.push_back(static_cast<std::uint32_t>(head));
    }
    if (waiting.heads.empty()) return false;
    if (m_waiting.size() == kMaxWaitingBlocks) keepOldestAsPartial();
    waiting.start = pos;
    waiting.stamp = stamp;
    waiting.lastCluster = cluster + kJoinWindowClusters;
    waiting.bytes.resize(kFrameBlockSize);
    copyContiguous(pos, waiting.bytes.data());
    m_waiting.push_back(std::move(waiting));
    return true;
  }

  // Tries the cluster starting at `pos` as the continuation of each waiting candidate,
  // oldest first; the offset to go on from when one is completed, else 0.
  std::uint64_t completeWaiting(std::uint64_t pos) {
    const std::uint8_t* tail = at(pos);
    const std::size_t available = availableAt(pos);
    for (auto w = m_waiting.begin(); w != m_waiting.end(); ++w) {
      const std::uint32_t length = w->stamp.jpegLength;
      for (std::uint32_t head : w->heads) {
        const std::size_t pictureTail = kFrameHeaderSize + length - head;
        if (pictureTail > available || !EndsAtLength(tail, static_cast<std::uint32_t>(pictureTail))) continue;
        const std::size_t headPicture = head - kFrameHeaderSize;
        std::memcpy(m_picture.data(), w->bytes.data() + kFrameHeaderSize, headPicture);
        std::memcpy(m_picture.data() + headPicture, tail, pictureTail);
        if (!PictureIsWhole(m_picture.data(), length)) continue;
        const std::size_t tailBytes = kFrameBlockSize - head;
        const std::size_t tailHave = std::min(tailBytes, available);
        std::memcpy(m_block.data(), w->bytes.data(), head);
        std::memcpy(m_block.data() + head, tail, tailHave);
        std::memset(m_block.data() + head + tailHave, 0, tailBytes - tailHave);
        const BlockStamp stamp = w->stamp;
        const std::vector<BlockPiece> pieces{{w->start, head}, {pos, static_cast<std::uint32_t>(tailHave)}};
        m_waiting.erase(w);
        keepBlock(m_block.data(), stamp, FoundHow::Joined, pieces);
        return NextStep(pos + pictureTail);
      }
    }
    return 0;
  }

  void keepOldestAsPartial() {
    Waiting& w = m_waiting.front();
    const auto have = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_size - w.start, kFrameBlockSize));
    keepBlock(w.bytes.data(), w.stamp, FoundHow::Partial, {{w.start, have}});
    m_waiting.pop_front();
  }

  // Candidates whose window ends before `cluster` are kept as partial.
  void keepExpired(std::uint32_t cluster) {
    while (!m_waiting.empty() && m_waiting.front().lastCluster < cluster && !m_keepFailed) keepOldestAsPartial();
  }

  SourceStream& m_stream;
  const FileHandle& m_source;
  std::uint64_t m_size;
  const CardLayout& m_layout;
  const BlockKeeper& m_keep;
  const std::atomic<bool>& m_stop;
  const std::function<void(const FindProgress&)>& m_progress;
  std::uint64_t m_foundCount = 0;

  // A read taken before the pass gets to it, so that checks are handed over from its
  // bytes: those of the read before it that a block across the two needs come first.
  struct Ahead {
    ReadAhead::Chunk chunk;
    std::uint8_t* data = nullptr;  // null when there is none
    std::uint64_t base = 0;        // source offset of data[0]
    std::size_t filled = 0;
  };

  PictureChecks m_checks;
  ReadAhead::Chunk m_chunk;            // the read looked at now
  const std::uint8_t* m_data = nullptr;  // its bytes, those carried from the one before first
  std::uint64_t m_base = 0;              // source offset of m_data[0]
  std::size_t m_filled = 0;
  Ahead m_ahead;
  bool m_sourceEnded = false;      // no read follows the last one taken
  std::uint64_t m_handedUpTo = 0;  // where the next check to hand over is looked for
  std::vector<PictureChecks::Candidate> m_candidates;  // a batch being handed over
  std::vector<std::uint8_t> m_block;    // a block being put together
  std::vector<std::uint8_t> m_picture;  // a joined picture being checked
  std::deque<Waiting> m_waiting;        // in the order found, so the windows end in order
  bool m_keepFailed = false;
};

}  // namespace

FindOutcome FindFrames(SourceStream& stream, const FileHandle& source, std::uint64_t size, const CardLayout& layout,
                       const BlockKeeper& keep, const std::atomic<bool>& stop,
                       const std::function<void(const FindProgress&)>& progress, unsigned checkThreads) {
  if (checkThreads == 0) checkThreads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostCheckThreads);
  Finder finder(stream, source, size, layout, keep, stop, progress, checkThreads);
  return finder.run();
}
