#include "salvage/recovery_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

namespace {

// Removes a name of this run's, a folder of its own with everything in it.
void RemoveOwn(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::u8path(path), ignored);
}

std::string Numbered(const char* pattern, unsigned number) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, number);
  return text;
}

bool WriteAll(FileHandle& file, const std::string& path, const std::uint8_t* data, std::size_t size) {
  return FinishNewFile(file, path, size == 0 || file.writeAt(0, data, size));
}

}  // namespace

RecoveryOutput::RecoveryOutput(std::string folder) : m_folder(std::move(folder)) {}

RecoveryOutput::~RecoveryOutput() {
  removeStaged();
  if (!m_storePath.empty()) {
    m_store.close();
    m_storeReader.close();
    RemoveName(m_storePath);
  }
}

std::string RecoveryOutput::inFolder(const std::string& name) const {
  const bool atRoot = !m_folder.empty() && m_folder.back() == kPathSeparator;
  return atRoot ? m_folder + name : m_folder + kPathSeparator + name;
}

bool RecoveryOutput::taken(const std::string& name) const {
  return LookAtName(inFolder(name)).kind != NameKind::Missing;
}

bool RecoveryOutput::openStore() {
  m_store = CreateTemporaryBeside(inFolder("recovered-blocks"), m_storePath);
  if (!m_store.isOpen()) m_storePath.clear();
  return m_store.isOpen();
}

std::int64_t RecoveryOutput::storeBlock(const std::uint8_t* block) {
  const auto offset = static_cast<std::uint64_t>(m_stored) * kFrameBlockSize;
  if (!m_store.writeAt(offset, block, kFrameBlockSize)) return -1;
  return m_stored++;
}

void RecoveryOutput::chooseNames(std::size_t count) {
  m_names.clear();
  unsigned number = 1;
  while (m_names.size() < count) {
    const std::string name = Numbered("RECOVERED_%02u", number++);
    if (!taken(name) && !taken(name + ".csv")) m_names.push_back(name);
  }
  m_reportName = "recover-report.txt";
  for (unsigned n = 2; taken(m_reportName); ++n) m_reportName = Numbered("recover-report-%u.txt", n);
  m_reportName = inFolder(m_reportName);
}

std::string RecoveryOutput::recordingPath(std::size_t i) const {
  return inFolder(m_names[i]) + kPathSeparator + m_names[i] + ".DAT";
}

bool RecoveryOutput::writeRecording(std::size_t i, const std::vector<FoundBlock>& found,
                                    const std::vector<std::uint32_t>& blocks, const std::string& listText,
                                    const std::atomic<bool>& stop, const std::function<void()>& written) {
  const std::string& name = m_names[i];
  // The recording's folder is made whole under a hidden name, then renamed as one.
  const std::string folder = inFolder("." + name + ".partial-" + std::to_string(ProcessNumber()));
  if (LookAtName(folder).kind != NameKind::Missing || !MakeFolderAt(folder)) return false;
  m_staged.push_back({folder, inFolder(name)});

  const std::string recordingPath = folder + kPathSeparator + name + ".DAT";
  FileHandle recording = CreateNewFile(recordingPath);
  if (!recording.isOpen()) return false;
  if (!m_storeReader.isOpen()) m_storeReader = FileHandle(OpenDescriptor(m_storePath, OpenMode::ReadNoFollow));
  std::vector<std::uint8_t> block(kFrameBlockSize);
  bool ok = m_storeReader.isOpen();
  for (std::size_t k = 0; k < blocks.size() && ok; ++k) {
    const std::uint64_t from = static_cast<std::uint64_t>(found[blocks[k]].spoolIndex) * kFrameBlockSize;
    ok = !stop.load(std::memory_order_relaxed) && m_storeReader.readAt(from, block.data(), block.size()) &&
         recording.writeAt(k * kFrameBlockSize, block.data(), block.size());
    if (ok && written) written();
  }
  if (!FinishNewFile(recording, recordingPath, ok)) return false;

  std::uint8_t index[kIndexFileSize] = {};
  const auto last = static_cast<std::uint32_t>(found[blocks.back()].stamp.frameNumber);
  for (int b = 0; b < 4; ++b) index[kIndexLastFrameWord * 4 + b] = static_cast<std::uint8_t>(last >> (8 * b));
  const std::string indexPath = folder + kPathSeparator + "INDEX.CFG";
  if (WriteNewFile(indexPath, index, sizeof index) != NewFileOutcome::Written || !FlushFolder(folder)) return false;

  std::string listTemporary;
  const std::string listPath = inFolder(name + ".csv");
  FileHandle list = CreateTemporaryBeside(listPath, listTemporary);
  if (!list.isOpen()) return false;
  m_staged.push_back({listTemporary, listPath});
  return WriteAll(list, listTemporary, reinterpret_cast<const std::uint8_t*>(listText.data()), listText.size());
}

bool RecoveryOutput::writeReport(const std::string& text) {
  std::string temporary;
  FileHandle report = CreateTemporaryBeside(m_reportName, temporary);
  if (!report.isOpen()) return false;
  m_staged.push_back({temporary, m_reportName});
  return WriteAll(report, temporary, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool RecoveryOutput::commit() {
  std::vector<std::string> placed;
  bool ok = true;
  for (const Staged& staged : m_staged) {
    if (!RenameWithoutReplacing(staged.temporary, staged.final)) {
      ok = false;
      break;
    }
    placed.push_back(staged.final);
  }
  ok = ok && FlushFolder(m_folder);
  if (!ok) {
    for (const std::string& name : placed) RemoveOwn(name);
    FlushFolder(m_folder);
  } else {
    m_staged.clear();
  }
  removeStaged();
  return ok;
}

void RecoveryOutput::removeStaged() {
  for (const Staged& staged : m_staged) RemoveOwn(staged.temporary);
  m_staged.clear();
}
