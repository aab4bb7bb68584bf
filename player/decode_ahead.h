#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jobs/background_job.h"
#include "picture/jpeg_decoder.h"

// Decodes one picture of the open recording on a worker of the job helper, so that the
// next load of playback can show it without decoding it again. The worker reads only
// through positioned reads on a duplicate of the recording's descriptor and touches
// nothing but its own buffers; at most one picture is decoded ahead. The hand-over never
// waits: a picture the worker has not finished when the load needs it is decoded by the
// load as usual.
class DecodeAhead {
 public:
  // Made on the thread that takes the pictures, whose event loop the results come back through.
  DecodeAhead();
  // Drops any request and lets the worker go without waiting for it: a worker inside a
  // read that does not return ends with the process, holding only what is its own.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Starts decoding the picture of block `index` of the recording open on `fd`; what was
  // decoded ahead before is dropped. Returns at once; a descriptor that cannot be
  // duplicated requests nothing.
  void prepare(int fd, std::uint32_t index);
  // When the picture decoded ahead is finished and came from exactly the `size` bytes at
  // `data`, swaps its pixels into `out`, gives up the picture and returns true. Otherwise
  // false and `out` is untouched: nothing requested, not finished yet, the decode failed,
  // other bytes. Never waits for the worker.
  bool take(const std::uint8_t* data, std::size_t size, Picture& out);
  // Drops the request and the picture decoded ahead; a decode in progress ends unseen.
  void cancel();
  // Blocks until the worker has ended and what it decoded can be taken; for tests and
  // benchmarks, never for the window.
  void waitIdle();
  // How many pictures `take` has handed out.
  std::uint64_t taken() const { return m_taken; }

 private:
  // A finished picture and the bytes it came from.
  struct Decoded {
    std::vector<std::uint8_t> bytes;
    Picture picture;
  };

  // Keeps the buffers of `decoded` for the next worker, so a frame allocates nothing.
  void keepBuffers(Decoded& decoded);

  BackgroundJob<Decoded> m_job;
  // Delivered and not yet taken.
  std::optional<Decoded> m_ready;
  std::vector<std::uint8_t> m_spareBytes;
  Picture m_sparePicture;
  std::uint64_t m_taken = 0;
};
