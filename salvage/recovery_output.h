#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "salvage/found_block.h"

// Everything one recovery writes into its output folder, each file made under a
// temporary name, flushed, and put in place only when all of them are whole: the
// recordings (RECOVERED_NN/RECOVERED_NN.DAT with INDEX.CFG), their block lists
// (RECOVERED_NN.csv) and the report. No name that exists is ever replaced: numbers and
// the report's name are chosen among the free ones. On any failure, or when dropped
// before commit, nothing of the run is left, the block store included.
class RecoveryOutput {
 public:
  explicit RecoveryOutput(std::string folder);
  ~RecoveryOutput();
  RecoveryOutput(const RecoveryOutput&) = delete;
  RecoveryOutput& operator=(const RecoveryOutput&) = delete;

  // Makes the hidden file the blocks wait in until they are written out; false when it
  // cannot be made.
  bool openStore();
  // Appends one 65,536-byte block to the store; its place there, or -1 when the write failed.
  std::int64_t storeBlock(const std::uint8_t* block);

  // Picks names for `count` recordings and the report, none of them taken.
  void chooseNames(std::size_t count);
  // RECOVERED_NN of recording `i`.
  const std::string& recordingName(std::size_t i) const { return m_names[i]; }

  // Writes recording `i` from the stored blocks `blocks` (indexes into `found`), its
  // INDEX.CFG, and its block list `listText`. `written` is called after each block.
  // False on a write failure or when `stop` is set.
  bool writeRecording(std::size_t i, const std::vector<FoundBlock>& found, const std::vector<std::uint32_t>& blocks,
                      const std::string& listText, const std::atomic<bool>& stop, const std::function<void()>& written);
  // Writes the report.
  bool writeReport(const std::string& text);
  // Puts every file written in place and flushes the folder; on failure removes each
  // one already placed. Afterwards nothing temporary is left either way.
  bool commit();

  std::string recordingPath(std::size_t i) const;
  const std::string& reportPath() const { return m_reportName; }

 private:
  struct Staged {
    std::string temporary;
    std::string final;
  };
  std::string inFolder(const std::string& name) const;
  bool taken(const std::string& name) const;
  void removeStaged();

  std::string m_folder;
  std::string m_storePath;
  FileHandle m_store;
  FileHandle m_storeReader;  // the store opened once more for reading: it was made write-only
  std::int64_t m_stored = 0;
  std::vector<std::string> m_names;
  std::string m_reportName;
  std::vector<Staged> m_staged;
};
