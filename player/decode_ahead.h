#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/jpeg_decoder.h"

// Decodes one picture of the open recording on a worker thread of its own, so that the
// next load of playback can show it without decoding it again. The worker reads only
// through positioned reads on a duplicate of the recording's descriptor and touches
// nothing but its own buffers; at most one picture is decoded ahead.
class DecodeAhead {
 public:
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
  // When the picture decoded ahead came from exactly the `size` bytes at `data`, swaps
  // its pixels into `out`, gives up the picture and returns true; a decode of exactly
  // those bytes still running (its reads done) is waited for. Otherwise false and `out`
  // is untouched: nothing requested, the bytes not yet read, the decode failed, other bytes.
  bool take(const std::uint8_t* data, std::size_t size, Picture& out);
  // Drops the request and the picture decoded ahead; a decode in progress ends unseen.
  void cancel();
  // Blocks until the worker has nothing requested and nothing in progress.
  void waitIdle();
  // How many pictures `take` has handed out.
  std::uint64_t taken() const { return m_taken; }

 private:
  struct Shared;

  // Everything the worker touches, shared with it so that it may outlive this object.
  std::shared_ptr<Shared> m_shared;
  std::uint64_t m_taken = 0;
};
