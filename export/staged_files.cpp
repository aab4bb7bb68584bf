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
    file = FileHandle(OpenDescriptor(temporary, OpenMode::CreateStaged));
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

bool StagedFiles::goneIfKilled() const {
  if (m_staged.empty()) return false;
  for (const Staged& staged : m_staged) {
    if (!staged.goneAtClose) return false;
  }
  return true;
}

bool StagedFiles::create() {
  discard();
  if (m_finals.empty()) return true;
  // Beside the final names, so naming them stays within one file system.
  const std::string folder = FolderOf(m_finals.front());
  for (std::size_t i = 0; i < m_finals.size(); ++i) {
    Staged staged;
    staged.file = FileHandle(CreateUnnamedFile(folder));
    if (!staged.file.isOpen()) break;
    staged.goneAtClose = true;
    m_staged.push_back(std::move(staged));
  }
  if (m_staged.size() == m_finals.size()) return true;
  m_staged.clear();
  for (const std::string& path : m_finals) {
    Staged staged;
    staged.file = CreateMarkedTemporary(path, staged.temporary);
    if (!staged.file.isOpen()) {
      const int error = errno;
      discard();
      errno = error;
      return false;
    }
    // Some file systems refuse the mark (some network shares): the name and the lock
    // then tell the next start what to remove.
    staged.goneAtClose = MarkGoneAtClose(staged.file.fd());
    m_staged.push_back(std::move(staged));
  }
  return true;
}

bool StagedFiles::place(Staged& staged, const std::string& final) {
  if (staged.temporary.empty()) return NameUnnamedFile(staged.file.fd(), final);
  if (staged.goneAtClose) return KeepMarkedFileAs(staged.file.fd(), final);
  return CloseDescriptor(staged.file.release()) && RenameWithoutReplacing(staged.temporary, final);
}

void StagedFiles::takeBack(Staged& staged, const std::string& final) {
  // A named file still open goes at its close once marked again; the rest by its name,
  // once closed (Windows removes no name a handle of this program still holds).
  const bool goes = staged.file.isOpen() && !staged.temporary.empty() && MarkGoneAtClose(staged.file.fd());
  staged.file.close();
  if (!goes) RemoveName(final);
}

StagedFiles::Commit StagedFiles::commit(const std::function<bool()>& mayPlace) {
  for (Staged& staged : m_staged) {
    if (!FlushDescriptor(staged.file.fd())) {
      discard();
      return Commit::Failed;
    }
  }
  if (mayPlace && !mayPlace()) {
    discard();
    return Commit::Withheld;
  }
  std::size_t placed = 0;
  for (; placed < m_staged.size() && place(m_staged[placed], m_finals[placed]); ++placed) {
    m_staged[placed].placed = true;
  }
  if (placed < m_staged.size() || !FlushFolder(FolderOf(m_finals.front()))) {
    for (std::size_t i = 0; i < placed; ++i) takeBack(m_staged[i], m_finals[i]);
    discard();
    return Commit::Failed;
  }
  m_staged.clear();
  return Commit::Placed;
}

void StagedFiles::discard() {
  // Every file closed first: a marked one goes then, and Windows removes no name a
  // handle still holds.
  for (Staged& staged : m_staged) staged.file.close();
  for (const Staged& staged : m_staged) {
    if (!staged.temporary.empty() && !staged.placed) RemoveName(staged.temporary);
  }
  m_staged.clear();
}
