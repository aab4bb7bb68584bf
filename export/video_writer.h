#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "export/export_files.h"
#include "recording/file_handle.h"

class SpreadFlush;

// Writes a file from its start, in order, from many pieces, at the disk's rate. Where the
// system allows, the bytes go straight to the disk, gathered in a buffer of its own
// aligned as the disk needs: the page cache then makes and fills no pages for them, which
// costs more processor time than the copy into the buffer, and the final flush is left
// only the last few bytes and the file's own records. Elsewhere, and from the first such
// write the file system refuses, through the page cache, handed to the disk behind the
// writer as it goes (see spread_flush.h).
class VideoWriter {
 public:
  // `writeBackStep` and `writeBackLag`: the spread flush's, for writes through the cache.
  VideoWriter(const FileHandle& file, std::uint64_t writeBackStep, std::size_t writeBackLag);
  // Waits for the spread flush's call under way, if any.
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Appends the pieces; false on a failed or short write, errno telling why. Bytes may
  // be held back until finish.
  bool append(const BytePiece* pieces, std::size_t count);
  // Writes every byte held back; false as for append.
  bool finish();
  // Whether the writes still go straight to the disk.
  bool straightToDisk() const { return m_straight; }

 private:
  bool writeHeld(bool all);
  // From now on through the cache; false, errno telling why, when the system refuses.
  bool throughCache();
  bool writeCached(const BytePiece* pieces, std::size_t count);

  const FileHandle& m_file;
  const std::uint64_t m_writeBackStep;
  const std::size_t m_writeBackLag;
  bool m_straight = false;
  std::uint64_t m_onFile = 0;      // bytes written to the file
  std::vector<std::uint8_t> m_space;  // the held buffer, with room to align it
  std::uint8_t* m_held = nullptr;     // aligned, within m_space
  std::size_t m_heldSize = 0;
  std::unique_ptr<SpreadFlush> m_flush;  // once writes go through the cache
};
