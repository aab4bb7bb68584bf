#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "salvage/appending_writer.h"
#include "salvage/found_block.h"
#include "salvage/scratch_file.h"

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
  // A path in the output folder that scratch files may be made beside.
  std::string scratchNear() const { return inFolder("recovered-sorting"); }

  // Starts the next recording, under the first RECOVERED_NN whose folder and list are
  // both free; false when its files cannot be made.
  bool beginRecording();
  // Writes `block`, kept in the store, as the recording's next block and lists it.
  // False on a write failure or when `stop` is set.
  bool addBlock(const FoundBlock& block, const std::atomic<bool>& stop);
  // Writes the recording's INDEX.CFG and finishes its files; false on a write failure.
  bool endRecording();
  std::size_t recordings() const { return m_names.size(); }
  // RECOVERED_NN of recording `i`.
  const std::string& recordingName(std::size_t i) const { return m_names[i]; }

  // Writes the report under the first free name: `head`, the text in `middle` (all of
  // it), then `tail`.
  bool writeReport(const std::string& head, ScratchFile& middle, const std::string& tail);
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
  ScratchFile m_store;
  std::vector<std::string> m_names;
  unsigned m_nextNumber = 1;  // where the search for the next free RECOVERED_NN starts
  // The recording being written: its hidden folder, its file, its list.
  std::string m_recordingFolder;
  std::string m_recordingPath;
  FileHandle m_recording;
  std::uint64_t m_blocks = 0;
  std::int32_t m_lastFrameNumber = 0;
  std::string m_listPath;
  FileHandle m_list;
  std::optional<AppendingWriter> m_listAppends;  // over m_list while the recording is written
  std::vector<std::uint8_t> m_block;
  std::string m_reportName;
  std::vector<Staged> m_staged;
};
