#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "export/avi_layout.h"
#include "export/sha256.h"
#include "picture/jpeg_decoder.h"
#include "recording/file_handle.h"
#include "recording/header_scan.h"

// The presentation copy of an export, NAME.annotated.avi: each exported picture decoded,
// its frame number and recorded date and time drawn on a band at its foot, and encoded
// again, in the same Motion-JPEG AVI layout as the video and at its frame rate. The
// video's own pictures are never touched; this is a second file made from them.

// Draws a frame's number and recorded date and time into its picture. Called on the
// copy's worker threads, several at once, so it changes nothing of its own.
class FrameBand {
 public:
  virtual ~FrameBand() = default;
  virtual void draw(Picture& picture, const BlockStamp& stamp) const = 0;
};

struct AnnotatedCopyOptions {
  int quality = 0;         // 0: kEncodeQuality
  unsigned threads = 0;    // workers; 0: a few, as the computer has cores
  std::uint64_t partBytes = kAviPartBytes;
};

// The room the copy of `frames` pictures taking `pictureBytes` in the video is counted
// at by the export's space check: its pictures at twice the video's (encoded again at a
// high quality, a picture grows; a recorder's are more compressed), its chunks and indexes.
std::uint64_t AnnotatedCopyBytes(std::uint64_t pictureBytes, std::size_t frames);

// Writes the copy into `out` as pictures are handed to it, on worker threads of its own
// with the file's order kept and a bounded number of pictures in hand. Its destructor
// stops and waits for the workers; the file is then whatever was written.
class AnnotatedCopy {
 public:
  // `frames` pictures will come, the video's; `cancel` stops a hand-over that waits.
  AnnotatedCopy(const FileHandle& out, const AviStreamInfo& stream, std::size_t frames, const FrameBand& band,
                const std::atomic<bool>& cancel, AnnotatedCopyOptions options = {});
  ~AnnotatedCopy();
  AnnotatedCopy(const AnnotatedCopy&) = delete;
  AnnotatedCopy& operator=(const AnnotatedCopy&) = delete;

  // Hands over the next picture of the video and its block's stamp (the bytes are
  // copied). Waits while the workers have enough in hand; false once the copy failed or
  // was cancelled.
  bool add(const std::uint8_t* picture, std::size_t size, const BlockStamp& stamp);
  // After the last picture: waits for the rest, writes the indexes and the header, and
  // reads the whole file back for its SHA-256. False on a failed write or read (errno
  // tells why), a cancel, or a count of pictures other than promised.
  bool finish(Sha256Digest& digest);

 private:
  struct Job {
    std::vector<std::uint8_t> picture;
    BlockStamp stamp;
    std::vector<std::uint8_t> encoded;
    bool taken = false;  // a worker has it
    bool done = false;   // encoded, waiting for the writer
  };

  void work();
  void writeInOrder();
  // Makes the copy's picture of `job`: decoded (or grey where it does not decode) on a
  // canvas of the stream's size, the band drawn, encoded again.
  bool annotate(Job& job, Picture& decoded, Picture& canvas) const;
  bool writePending();
  bool patchAndHash(Sha256Digest& digest);
  void failWith(int error);

  const FileHandle& m_out;
  AviStreamInfo m_stream;
  std::size_t m_frames;
  const FrameBand& m_band;
  const std::atomic<bool>& m_cancel;
  int m_quality;
  std::uint64_t m_partBytes;
  std::size_t m_superEntries;
  std::uint32_t m_largestPicture;  // a picture over this fails the copy, so the header fits

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Job> m_ring;   // job n lives at n % size
  std::uint64_t m_added = 0;   // jobs handed over
  std::uint64_t m_taken = 0;   // jobs a worker took
  std::uint64_t m_written = 0; // jobs written
  bool m_noMore = false;
  bool m_stop = false;
  bool m_failed = false;
  int m_error = 0;

  // The writer's own, until it ends.
  AviChunkPlacer m_placer;
  std::vector<std::uint32_t> m_sizes;
  std::vector<std::uint8_t> m_pending;
  std::uint64_t m_pendingAt = 0;
  std::uint64_t m_writtenBack = 0;

  std::vector<std::thread> m_workers;
  std::thread m_writer;
};
