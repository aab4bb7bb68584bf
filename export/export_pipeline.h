#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/avi_layout.h"
#include "export/export_texts.h"
#include "export/sha256.h"
#include "picture/jpeg_decoder.h"
#include "recording/file_handle.h"

// The work of an export at the disk's rate: the stretch is read once, in large buffers
// taken in turn from a small ring, and from those same buffers, each on a thread of its
// own and all at once, the pictures are checked and hashed, the video is hashed and
// written (its pictures taken from the buffers, with the layout's framing between; see
// video_writer.h for how they reach the disk), and the whole recording is hashed.

// What the pipeline works on. Everything outlives the run.
struct PipelineWork {
  const FileHandle* source = nullptr;
  std::uint64_t sourceSize = 0;
  // The stretch's blocks, in order, read before; their digests and outcomes are filled in.
  std::vector<BlockRecord>* blocks = nullptr;
  const AviLayout* layout = nullptr;
  const FileHandle* video = nullptr;
  // Set from elsewhere to stop the export; every stage looks at it between buffers.
  const std::atomic<bool>* cancel = nullptr;
  // Judges each exported picture, on helper threads, several at once; without one every
  // picture counts as whole.
  std::function<PictureSoundness(const std::uint8_t*, std::size_t, std::uint32_t&, std::uint32_t&)> probe;
  // On the reading thread, after each block of the stretch is read, with its place in the
  // stretch and its 512 header bytes as read now: false stops the export.
  std::function<bool(std::size_t block, const std::uint8_t* header)> afterRead;
  // When set, given each exported picture in the video's order, one at a time, on a
  // thread of its own; the bytes last only for the call. False stops the export.
  std::function<bool(const std::uint8_t* picture, std::size_t size, const BlockStamp& stamp)> eachPicture;
};

struct PipelineOutcome {
  enum class Stop {
    None,        // every stage ran to the end
    Cancelled,   // cancel was set
    ByReader,    // afterRead said stop
    SourceRead,  // a read of the recording failed
    VideoWrite,  // a write of the video failed; writeError tells why
    ByConsumer,  // eachPicture said stop
  };
  Stop stop = Stop::None;
  int writeError = 0;
  Sha256Digest videoDigest{};
  bool sourceHashed = false;  // every byte of the recording was read and hashed
  Sha256Digest sourceDigest{};
};

// Runs the pipeline to its end or its first stop; every thread it started is done
// when it returns.
PipelineOutcome RunExportPipeline(const PipelineWork& work);
