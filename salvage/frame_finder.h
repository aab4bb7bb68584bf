#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "recording/file_handle.h"
#include "salvage/card_layout.h"
#include "salvage/found_block.h"
#include "salvage/source_stream.h"

// Finds the frame blocks of a source in its one pass: a block may start at every
// 512-byte step. A candidate whose picture does not end where its length says is
// completed, where the source holds a file system, first along its file's chain in the
// allocation table, then from the following clusters that do not start a block.

// Clusters after a block's own within which its continuation is looked for.
inline constexpr std::uint32_t kJoinWindowClusters = 4096;
// Candidates waiting for their continuation at once; the oldest is kept as partial
// when more come. Each holds one block's bytes.
inline constexpr std::size_t kMaxWaitingBlocks = 64;
// Bytes of the source read at once, and reads held at once (the one looked at, the one
// after it whose pictures are being checked, those being read and hashed): the pass's
// buffers come to their product.
inline constexpr std::size_t kReadBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kReadsAhead = 4;
// The most workers checking pictures by default. The pass's one SHA-256 holds it near
// 1.7 GB/s, which this many keep up with; each worker more would only add the memory of
// its decoder.
inline constexpr unsigned kMostCheckThreads = 16;

// Takes each block found, in the order found, with its 65,536 bytes; false when it
// cannot keep it.
using BlockKeeper = std::function<bool(const std::uint8_t* block, FoundBlock& found)>;

enum class FindOutcome { Done, Stopped, KeepFailed };

struct FindProgress {
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
  std::uint64_t framesFound = 0;
};

// Runs the pass over `stream` (reading `source`, which the chain joins read out of
// order) and hands every block found to `keep`. The pictures are
// checked on `checkThreads` workers (0: one per processor, at most kMostCheckThreads;
// 1: on the calling thread),
// with the same blocks found whatever their number. `stream` is read and hashed on
// threads of the pass's own, all ended when it returns.
FindOutcome FindFrames(SourceStream& stream, const FileHandle& source, std::uint64_t size, const CardLayout& layout,
                       const BlockKeeper& keep, const std::atomic<bool>& stop,
                       const std::function<void(const FindProgress&)>& progress, unsigned checkThreads = 0);
