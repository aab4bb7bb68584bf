/*
 * Builds a run's recordings, block lists and report under temporary names and renames them
 * together at the end. Blocks first collect in a scratch store, from which addBlock copies them
 * into the open recording in the order it is called. Each temporary name is entered in m_staged
 * with its final name as soon as it exists; commit works through that list, and the destructor
 * removes whatever is still on it. The calls go openStore, storeBlock, then beginRecording,
 * addBlock and endRecording for each recording, then writeReport and commit.
 */
#include "salvage/recovery_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "salvage/recovery_report.h"

namespace {

// Removes a name of this run's, a folder of its own with everything in it.
void RemoveOwn(const std::string& path) {
  // Cleanup has no one to report to, so errors are dropped; a name already gone is no error to
  // remove_all.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(path), ignored);
}

// The pattern must take exactly one unsigned. With "RECOVERED_%02u", 7 gives RECOVERED_07 and 100
// gives RECOVERED_100.
std::string Numbered(const char* pattern, unsigned number) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, number);
  return text;
}

}  // namespace

RecoveryOutput::RecoveryOutput(std::string folder) : m_folder(std::move(folder)) {}

// The list's writer works on m_list, so it goes before the handle is closed, and the files are
// closed before their names are removed. After a successful commit m_staged is empty and the
// placed files stay.
RecoveryOutput::~RecoveryOutput() {
  m_listAppends.reset();
  m_recording.close();
  m_list.close();
  removeStaged();
}

// A folder such as "/" already ends in the separator and gets no second one.
std::string RecoveryOutput::inFolder(const std::string& name) const {
  const bool atRoot = !m_folder.empty() && m_folder.back() == kPathSeparator;
  return atRoot ? m_folder + name : m_folder + kPathSeparator + name;
}

bool RecoveryOutput::taken(const std::string& name) const {
  return LookAtName(inFolder(name)).kind != NameKind::Missing;
}

bool RecoveryOutput::openStore() {
  // addBlock reads into this buffer at its full size, so openStore must have run before it.
  m_block.resize(kFrameBlockSize);
  return m_store.create(inFolder("recovered-blocks"), 4 * kFrameBlockSize);
}

std::int64_t RecoveryOutput::storeBlock(const std::uint8_t* block) {
  // Taken before the append, while the size still marks where the block will start: 131,072 bytes
  // stored means place 2.
  const auto place = static_cast<std::int64_t>(m_store.size() / kFrameBlockSize);
  return m_store.append(block, kFrameBlockSize) ? place : -1;
}

std::string RecoveryOutput::recordingPath(std::size_t i) const {
  return inFolder(m_names[i]) + kPathSeparator + m_names[i] + ".DAT";
}

bool RecoveryOutput::beginRecording() {
  std::string name;
  // The number only moves forward, so a name already given to a recording still under its hidden
  // name is not chosen twice.
  do {
    name = Numbered("RECOVERED_%02u", m_nextNumber++);
  } while (taken(name) || taken(name + ".csv"));
  m_names.push_back(name);
  // The recording's folder is made whole under a hidden name, then renamed as one.
  m_recordingFolder = inFolder("." + name + ".partial-" + std::to_string(ProcessNumber()));
  // Entered in m_staged only after this run has made the folder, so cleanup never removes one that
  // was there before.
  if (LookAtName(m_recordingFolder).kind != NameKind::Missing || !MakeFolderAt(m_recordingFolder)) return false;
  m_staged.push_back({m_recordingFolder, inFolder(name)});
  m_recordingPath = m_recordingFolder + kPathSeparator + name + ".DAT";
  m_recording = CreateNewFile(m_recordingPath);
  if (!m_recording.isOpen()) return false;
  m_blocks = 0;

  const std::string listPath = inFolder(name + ".csv");
  m_list = CreateTemporaryBeside(listPath, m_listPath);
  if (!m_list.isOpen()) return false;
  m_staged.push_back({m_listPath, listPath});
  m_listAppends.emplace(m_list, 256 * 1024);
  return m_listAppends->append(kBlockListHeader, std::strlen(kBlockListHeader));
}

bool RecoveryOutput::addBlock(const FoundBlock& block, const std::atomic<bool>& stop) {
  // Widened before multiplying: with 65,536-byte blocks, place 65,536 starts at 4 GiB, past what
  // 32 bits hold.
  const std::uint64_t from = static_cast<std::uint64_t>(block.spoolIndex) * kFrameBlockSize;
  if (stop.load(std::memory_order_relaxed) || !m_store.readAt(from, m_block.data(), m_block.size()) ||
      !m_recording.writeAt(m_blocks * kFrameBlockSize, m_block.data(), m_block.size())) {
    return false;
  }
  m_lastFrameNumber = block.stamp.frameNumber;
  // The list numbers blocks from 0; the increment also moves the next write on by one block.
  const std::string line = BlockListLine(m_blocks++, block);
  return m_listAppends->append(line.data(), line.size());
}

bool RecoveryOutput::endRecording() {
  if (!FinishNewFile(m_recording, m_recordingPath, true)) return false;
  std::uint8_t index[kIndexFileSize] = {};
  const auto last = static_cast<std::uint32_t>(m_lastFrameNumber);
  // Stored low byte first whatever the processor: frame 300 becomes 44, 1, 0, 0. The rest of the
  // index stays zero.
  for (int b = 0; b < 4; ++b) index[kIndexLastFrameWord * 4 + b] = static_cast<std::uint8_t>(last >> (8 * b));
  const std::string indexPath = m_recordingFolder + kPathSeparator + "INDEX.CFG";
  if (WriteNewFile(indexPath, index, sizeof index) != NewFileOutcome::Written || !FlushFolder(m_recordingFolder)) {
    return false;
  }
  // The buffered lines must reach m_list before the writer is dropped and the list is finished.
  const bool listed = m_listAppends->flush();
  m_listAppends.reset();
  return FinishNewFile(m_list, m_listPath, listed);
}

bool RecoveryOutput::writeReport(const std::string& head, ScratchFile& middle, const std::string& tail) {
  m_reportName = "recover-report.txt";
  for (unsigned n = 2; taken(m_reportName); ++n) m_reportName = Numbered("recover-report-%u.txt", n);
  // A full path from here on, since taken() above needs the bare name.
  m_reportName = inFolder(m_reportName);
  std::string temporary;
  FileHandle report = CreateTemporaryBeside(m_reportName, temporary);
  if (!report.isOpen()) return false;
  m_staged.push_back({temporary, m_reportName});
  bool ok = report.writeAt(0, head.data(), head.size());
  std::uint64_t at = head.size();
  std::vector<std::uint8_t> chunk(256 * 1024);
  for (std::uint64_t from = 0; ok && from < middle.size();) {
    const long got = middle.readUpTo(from, chunk.data(), chunk.size());
    // Inside the loop there are bytes left to read, so a count of 0 is a failure just as -1 is.
    ok = got > 0 && report.writeAt(at, chunk.data(), static_cast<std::size_t>(got));
    from += static_cast<std::uint64_t>(std::max(got, 0L));
    at += static_cast<std::uint64_t>(std::max(got, 0L));
  }
  ok = ok && report.writeAt(at, tail.data(), tail.size());
  return FinishNewFile(report, temporary, ok);
}

bool RecoveryOutput::commit() {
  std::vector<std::string> placed;
  bool ok = true;
  for (const Staged& staged : m_staged) {
    if (!RenameWithoutReplacing(staged.temporary, staged.final)) {
      ok = false;
      break;
    }
    // Only names this run has placed are noted, so undoing a failed commit cannot remove a file
    // that someone else put under a wanted name.
    placed.push_back(staged.final);
  }
  ok = ok && FlushFolder(m_folder);
  if (!ok) {
    for (const std::string& name : placed) RemoveOwn(name);
    FlushFolder(m_folder);
  } else {
    // The temporary names are gone after the renames, so nothing is left for removeStaged.
    m_staged.clear();
  }
  removeStaged();
  return ok;
}

void RecoveryOutput::removeStaged() {
  for (const Staged& staged : m_staged) RemoveOwn(staged.temporary);
  m_staged.clear();
}
