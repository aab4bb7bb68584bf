#include "export/staged_files.h"

#include <cerrno>
#include <utility>

#include "export/export_files.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"

const char kStagedMarker[] = ".vantrel-partial";

namespace {

// A hidden name beside `path` that tells what it is: the final name, this process's
// number, a count, and the marker.
FileHandle CreateMarkedTemporary(const std::string& path, std::string& temporary) {
  const std::string name = NameOf(path);
  const std::string base =
      path.substr(0, path.size() - name.size()) + "." + name + "." + std::to_string(ProcessNumber()) + ".";
  FileHandle file;
  for (int n = 0; n < 100 && !file.isOpen(); ++n) {
    temporary = base + std::to_string(n) + kStagedMarker;
    file = FileHandle(OpenDescriptor(temporary, OpenMode::CreateNew));
    if (!file.isOpen() && errno != EEXIST) break;
  }
  // The lock tells a later start of the program that its owner is still at work.
  if (file.isOpen()) TryLock(file.fd(), LockKind::Exclusive);
  return file;
}

}  // namespace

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
  if (m_finals.empty()) return true;
  // Beside the final names, so naming them stays within one file system.
  const std::string folder = FolderOf(m_finals.front());
  for (std::size_t i = 0; i < m_finals.size(); ++i) {
    FileHandle file(CreateUnnamedFile(folder));
    if (!file.isOpen()) break;
    m_files.push_back(std::move(file));
  }
  if (m_files.size() == m_finals.size()) return true;
  m_files.clear();
  for (const std::string& path : m_finals) {
    std::string temporary;
    FileHandle file = CreateMarkedTemporary(path, temporary);
    if (!file.isOpen()) {
      const int error = errno;
      discard();
      errno = error;
      return false;
    }
    m_temporaries.push_back(temporary);
    m_files.push_back(std::move(file));
  }
  return true;
}

StagedFiles::Commit StagedFiles::commit(const std::function<bool()>& mayPlace) {
  for (FileHandle& file : m_files) {
    if (!FlushDescriptor(file.fd())) {
      discard();
      return Commit::Failed;
    }
  }
  if (mayPlace && !mayPlace()) {
    discard();
    return Commit::Withheld;
  }
  const bool named = !m_temporaries.empty();
  std::size_t placed = 0;
  for (; placed < m_finals.size(); ++placed) {
    const bool ok = named ? CloseDescriptor(m_files[placed].release()) &&
                                RenameWithoutReplacing(m_temporaries[placed], m_finals[placed])
                          : NameUnnamedFile(m_files[placed].fd(), m_finals[placed]);
    if (!ok) break;
  }
  if (placed < m_finals.size() || !FlushFolder(FolderOf(m_finals.front()))) {
    for (std::size_t i = 0; i < placed; ++i) RemoveName(m_finals[i]);
    if (named) m_temporaries.erase(m_temporaries.begin(), m_temporaries.begin() + static_cast<std::ptrdiff_t>(placed));
    discard();
    return Commit::Failed;
  }
  m_temporaries.clear();
  m_files.clear();
  return Commit::Placed;
}

void StagedFiles::discard() {
  m_files.clear();
  for (const std::string& temporary : m_temporaries) RemoveName(temporary);
  m_temporaries.clear();
}
