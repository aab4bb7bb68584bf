#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/found_block.h"
#include "salvage/scratch_file.h"

// The blocks one recovery has found, in the order found, kept in a scratch file beside
// its output instead of in memory: a card of any size is recovered in the same memory.
// Each block is read back by its place, the byte where its entry starts.
class FoundList {
 public:
  // Makes the list's file in the folder of `near`; false when it cannot be made.
  bool create(const std::string& near);

  // Appends `block`; its place goes to `place`. False on a write failure.
  bool append(const FoundBlock& block, std::uint64_t& place);
  std::uint64_t count() const { return m_count; }

  // Reads the block at `place` into `block`; false on a read failure. `next` gets the
  // place of the block after it, the list's end after the last.
  bool read(std::uint64_t place, FoundBlock& block, std::uint64_t* next = nullptr);
  std::uint64_t end() const { return m_file.size(); }

 private:
  bool window(std::uint64_t place, std::size_t bytes);

  ScratchFile m_file;
  std::uint64_t m_count = 0;
  std::vector<std::uint8_t> m_entry;  // one entry being written
  // Entries read back come through a window of the file: blocks arranged in order
  // mostly lie close together in the list.
  std::vector<std::uint8_t> m_window;
  std::uint64_t m_windowAt = 0;
  std::size_t m_windowFilled = 0;
};
