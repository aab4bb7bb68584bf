#include "export/staged_files.h"

#include <utility>

#include "recording/file_rules.h"
#include "recording/file_system.h"

StagedFiles::StagedFiles(std::vector<std::string> finalPaths) : m_finals(std::move(finalPaths)) {}

StagedFiles::~StagedFiles() { discard(); }

bool StagedFiles::anyFinalTaken() const {
  for (const std::string& path : m_finals) {
    const NameKind kind = LookAtName(path).kind;
    if (kind == NameKind::Regular || kind == NameKind::Other) return true;
  }
  return false;
}

bool StagedFiles::create() {
  discard();
  for (const std::string& path : m_finals) {
    // Beside the final name, so the rename stays within one file system.
    std::string temporary;
    FileHandle file = CreateTemporaryBeside(path, temporary);
    if (!file.isOpen()) {
      discard();
      return false;
    }
    m_temporaries.push_back(temporary);
    m_files.push_back(std::move(file));
  }
  return true;
}

bool StagedFiles::commit() {
  for (FileHandle& file : m_files) {
    if (!FlushDescriptor(file.fd()) || !CloseDescriptor(file.release())) {
      discard();
      return false;
    }
  }
  std::size_t placed = 0;
  while (placed < m_finals.size() && RenameWithoutReplacing(m_temporaries[placed], m_finals[placed])) ++placed;
  if (placed < m_finals.size() || !FlushFolder(FolderOf(m_finals.front()))) {
    for (std::size_t i = 0; i < placed; ++i) RemoveName(m_finals[i]);
    m_temporaries.erase(m_temporaries.begin(), m_temporaries.begin() + static_cast<std::ptrdiff_t>(placed));
    discard();
    return false;
  }
  m_temporaries.clear();
  m_files.clear();
  return true;
}

void StagedFiles::discard() {
  m_files.clear();
  for (const std::string& temporary : m_temporaries) RemoveName(temporary);
  m_temporaries.clear();
}
