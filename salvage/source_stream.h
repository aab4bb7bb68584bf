#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/sha256.h"
#include "recording/file_handle.h"

// The one pass over the source: large sequential reads front to back, a SHA-256 of
// every byte read, and read errors stepped over instead of ending the pass. Reading and
// hashing are apart, so each may run on a thread of its own: the reads in order on one,
// the same bytes hashed in the same order on another.

// A range of the source that could not be read, `first` to `first + length`.
struct UnreadableRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// Consecutive failed 512-byte reads after which the step over a bad place doubles, up to
// kLargestErrorStep: a failing card can take seconds per failed read.
inline constexpr int kErrorsBeforeLargerStep = 8;
inline constexpr std::uint64_t kLargestErrorStep = 1024 * 1024;

class SourceStream {
 public:
  // Reads `file` of `size` bytes; `stop` ends the pass early.
  SourceStream(const FileHandle& file, std::uint64_t size, const std::atomic<bool>& stop);

  // Reads the next bytes of the source, in order, into `buffer` (at most `capacity`):
  // the count, 0 at the end or after a stop. Bytes that could not be read are zero
  // there, listed in unreadable() and appended to `holes`, which hashRead leaves out.
  std::size_t readNext(std::uint8_t* buffer, std::size_t capacity, std::vector<UnreadableRange>& holes);

  // Adds the `size` bytes read at source offset `offset` to the digest, but for the
  // `holes` among them; called with each read's bytes in source order, on any one thread.
  void hashRead(const std::uint8_t* data, std::uint64_t offset, std::size_t size,
                const std::vector<UnreadableRange>& holes);

  // The reading side's: where the next read starts and what could not be read.
  std::uint64_t position() const { return m_position; }
  const std::vector<UnreadableRange>& unreadable() const { return m_unreadable; }
  // The hashing side's: the bytes hashed, and their SHA-256, once, at the end.
  std::uint64_t bytesRead() const { return m_bytesRead; }
  Sha256Digest finish() { return m_hash.finish(); }

 private:
  // One failed piece: zeroed, listed, and the step grown after repeated failures.
  std::size_t skipUnreadable(std::uint8_t* buffer, std::size_t capacity, std::vector<UnreadableRange>& holes);
  // Fills as much of `buffer` as one read gives; -1 on a read error.
  long readOnce(std::uint8_t* buffer, std::size_t size);

  const FileHandle& m_file;
  std::uint64_t m_size;
  const std::atomic<bool>& m_stop;
  std::uint64_t m_position = 0;
  std::uint64_t m_bytesRead = 0;
  std::uint64_t m_errorStep = 512;
  int m_errorsInRow = 0;
  bool m_carefully = false;  // after an error: 512-byte reads until one succeeds
  std::vector<UnreadableRange> m_unreadable;
  Sha256 m_hash;
};
