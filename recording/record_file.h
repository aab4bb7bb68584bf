#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/recording_format.h"

// The record file "record.tag": whole 65,536-byte blocks appended one at a time.
// A block is either written whole or not at all, so the file always opens as a
// recording holding every frame it received.
class RecordFile {
 public:
  // Opens `path` emptied, as the player's own file, holding an exclusive lock for the
  // whole recording. What it held before is first kept under the first free numbered
  // name beside it (previousKeptAs). False when it cannot be opened, someone holds it,
  // or its old content cannot be kept; it is then untouched.
  bool start(const std::string& path);
  // Appends the 512 header bytes and the first 65,024 body bytes as one block. On a
  // failed or short write the file is cut back to its last whole block and false returned.
  bool appendBlock(const std::uint8_t* header, const std::uint8_t* body);
  // Flushes the file to its medium and closes it. False when either fails: the frames
  // written may be lost. True when nothing was open.
  bool finish();
  // Closes the file unflushed, as when a recording is given up.
  void close();
  bool isOpen() const { return m_file.isOpen(); }
  // The descriptor of the open file, for a flush at the program's end; -1 when closed.
  int fd() const { return m_file.fd(); }
  // Whole blocks written since the last start.
  std::uint64_t blocksWritten() const { return m_size / kFrameBlockSize; }
  // Where the last start kept the file's old content, and its whole blocks; empty when
  // it was empty or did not exist.
  const std::string& previousKeptAs() const { return m_previousKeptAs; }
  std::uint64_t previousFrames() const { return m_previousFrames; }
  // True when the last start failed because the old content could not be kept.
  bool previousNotKept() const { return m_previousNotKept; }

 private:
  FileHandle m_file;
  std::uint64_t m_size = 0;
  std::string m_previousKeptAs;
  std::uint64_t m_previousFrames = 0;
  bool m_previousNotKept = false;
  std::vector<std::uint8_t> m_block;  // a block put together for its one write
};
