#include "recording/file_rules.h"

#include <cerrno>
#include <sstream>

#include "recording/file_system.h"

namespace {

bool IsOwnKind(const NameInfo& info) { return info.kind == NameKind::Regular && info.links == 1; }

// A new, empty file at `path`, made only where no name is, link included.
FileHandle CreateExclusive(const std::string& path) { return FileHandle(OpenDescriptor(path, OpenMode::CreateNew)); }

// Opens the regular file `path` was found to be (`found`, looked at without following a
// link) for writing, and checks that the name still leads to that same file: a link or
// FIFO put there in between is refused by the open and the check.
FileHandle OpenFound(const std::string& path, const NameInfo& found) {
  FileHandle file(OpenDescriptor(path, OpenMode::WriteNoFollow));
  if (!file.isOpen()) return FileHandle();
  const NameInfo opened = DescribeDescriptor(file.fd());
  if (opened.kind != NameKind::Regular || !SameFile(opened.identity, found.identity)) return FileHandle();
  return file;
}

// Removes the name `path` (the link itself, never what it leads to) and creates the
// player's own file there.
FileHandle ReplaceName(const std::string& path) {
  if (!RemoveName(path)) return FileHandle();
  return CreateExclusive(path);
}

bool CloseChecked(FileHandle& file) { return CloseDescriptor(file.release()); }

// Makes `data` the whole content of `file`: overwritten in place, and cut only where an
// older, longer content (or another writer's) is left behind.
bool OverwriteWhole(const FileHandle& file, const std::uint8_t* data, std::size_t size) {
  if (size > 0 && !file.writeAt(0, data, size)) return false;
  const std::int64_t now = file.size();
  if (now < 0) return false;
  return static_cast<std::uint64_t>(now) == size || SetDescriptorSize(file.fd(), size);
}

bool IsSeparator(char c) { return c == '/' || c == kPathSeparator; }

// Mount points in the mount table escape a blank, a tab, a newline and a backslash
// as three octal digits.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// `path` without trailing separators, "/" kept.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.size();
  while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
  if (slash == 0) return ".";
  const std::size_t end = slash - 1;
  const bool atRoot = end == 0 || (end == 2 && path[1] == ':');
  return atRoot ? path.substr(0, end + 1) : path.substr(0, end);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.size();
  while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
  return path.substr(slash);
}

FileHandle OpenHeldForReading(const std::string& path) {
  bool held = false;
  return OpenHeldForReading(path, held);
}

FileHandle OpenHeldForReading(const std::string& path, bool& held) {
  held = false;
  FileHandle file(OpenDescriptor(path, OpenMode::Read));
  // A file another holds open for writing is opened all the same, without the hold.
  if (!file.isOpen()) return FileHandle(OpenDescriptorSharingAll(path));
  held = HoldShared(file);
  return file;
}

bool HoldShared(const FileHandle& file) { return file.isOpen() && TryLock(file.fd(), LockKind::Shared); }

FileHandle OpenOwnFile(const std::string& path) {
  // Looked at before it is opened, so nothing but a regular file is ever opened at all.
  const NameInfo found = LookAtName(path);
  if (found.kind == NameKind::Missing) return CreateExclusive(path);
  if (found.kind == NameKind::Unreadable) return FileHandle();
  if (IsOwnKind(found)) return OpenFound(path, found);
  return ReplaceName(path);
}

OwnFileOutcome OpenOwnFileEmptied(const std::string& path, FileHandle& file, BeforeEmptying* before) {
  file.close();
  const NameInfo found = LookAtName(path);
  if (found.kind == NameKind::Unreadable) return OwnFileOutcome::Failed;

  FileHandle opened;
  bool locked = false;
  if (found.kind == NameKind::Regular) {
    // The lock comes first, even on a file with a second name: a file someone holds
    // stays exactly as it is. Where opens are refused while another has the file open
    // (EBUSY), that refusal is the other's hold.
    opened = OpenFound(path, found);
    if (!opened.isOpen()) return errno == EBUSY ? OwnFileOutcome::Locked : OwnFileOutcome::Failed;
    if (!TryLock(opened.fd(), LockKind::Exclusive)) return OwnFileOutcome::Locked;
    locked = true;
    if (found.links != 1) {
      opened.close();
      opened = ReplaceName(path);
      locked = false;
    }
  } else {
    opened = found.kind == NameKind::Other ? ReplaceName(path) : CreateExclusive(path);
  }
  if (!opened.isOpen()) return OwnFileOutcome::Failed;
  // A new file is locked at once; should someone take it first, it is theirs.
  if (!locked && !TryLock(opened.fd(), LockKind::Exclusive)) return OwnFileOutcome::Locked;
  // Kept while the lock holds, so no one who honours it can write to it meanwhile.
  const bool kept = before && DescriptorSize(opened.fd()) > 0;
  if (kept && !before->keep(opened)) return OwnFileOutcome::Failed;
  const auto notEmptied = [&](OwnFileOutcome outcome) {
    if (kept) before->undo();
    return outcome;
  };
  // Emptied in place rather than deleted, so a folder whose files cannot be deleted
  // still takes a new recording. A player may have opened the file while another held
  // it exclusively and so hold no lock on it: only a file no one else has open is
  // emptied. Where that cannot be told, the lock taken above is the rule.
  switch (EmptyIfSoleOpen(opened.fd())) {
    case SoleEmptying::Emptied: break;
    case SoleEmptying::OthersOpen: return notEmptied(OwnFileOutcome::Locked);
    case SoleEmptying::Failed: return notEmptied(OwnFileOutcome::Failed);
    case SoleEmptying::Unknown:
      if (!SetDescriptorSize(opened.fd(), 0)) return notEmptied(OwnFileOutcome::Failed);
      break;
  }
  file = std::move(opened);
  return OwnFileOutcome::Opened;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file = OpenOwnFile(path);
  return file.isOpen() && OverwriteWhole(file, data, size) && CloseChecked(file);
}

bool KeptOwnFile::writeWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // A look at the name costs a fraction of an open and a close.
  const NameInfo found = LookAtName(path);
  if (!m_file.isOpen() || path != m_path || !IsOwnKind(found) || !SameFile(found.identity, m_identity)) {
    close();
    FileHandle file = OpenOwnFile(path);
    if (!file.isOpen()) return false;
    m_identity = IdentityOf(file.fd());
    if (!m_identity.known) return false;
    m_file = std::move(file);
    m_path = path;
  }
  const bool written = OverwriteWhole(m_file, data, size);
  if (written && !kOpenFilesBlockOthers) return true;
  FileHandle file = std::move(m_file);
  close();
  return written && CloseChecked(file);
}

void KeptOwnFile::close() {
  m_file.close();
  m_path.clear();
  m_identity = FileIdentity();
}

bool AppendToOwnFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file = OpenOwnFile(path);
  if (!file.isOpen() || !TryLock(file.fd(), LockKind::Exclusive)) return false;
  const std::int64_t end = file.size();
  if (end < 0) return false;
  const auto at = static_cast<std::uint64_t>(end);
  if (size > 0 && !file.writeAt(at, data, size)) {
    SetDescriptorSize(file.fd(), at);
    return false;
  }
  return FlushDescriptor(file.fd()) && CloseChecked(file);
}

FileHandle OpenOwnFileForReading(const std::string& path) {
  FileHandle file(OpenDescriptor(path, OpenMode::ReadNoFollow));
  if (!file.isOpen() || !IsOwnKind(DescribeDescriptor(file.fd()))) return FileHandle();
  return file;
}

FileHandle CreateNewFile(const std::string& path) { return CreateExclusive(path); }

bool FinishNewFile(FileHandle& file, const std::string& path, bool written) {
  if (written && FlushDescriptor(file.fd()) && CloseChecked(file)) return true;
  file.close();
  RemoveName(path);
  return false;
}

NewFileOutcome WriteNewFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file = CreateNewFile(path);
  if (!file.isOpen()) return errno == EEXIST ? NewFileOutcome::Exists : NewFileOutcome::Failed;
  const bool written = size == 0 || file.writeAt(0, data, size);
  return FinishNewFile(file, path, written) ? NewFileOutcome::Written : NewFileOutcome::Failed;
}

FileHandle CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  const std::string folder = FolderOf(path);
  const bool atRoot = !folder.empty() && IsSeparator(folder.back());
  const std::string base = folder + (atRoot ? "." : std::string(1, kPathSeparator) + ".") + NameOf(path) + "." +
                           std::to_string(ProcessNumber()) + ".";
  FileHandle file;
  for (int n = 0; n < 100 && !file.isOpen(); ++n) {
    temporary = base + std::to_string(n);
    file = CreateExclusive(temporary);
    if (!file.isOpen() && errno != EEXIST) break;
  }
  return file;
}

bool ReplaceWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::string folder = FolderOf(path);
  std::string temporary;
  FileHandle file = CreateTemporaryBeside(path, temporary);
  if (!file.isOpen()) return false;
  const bool written = (size == 0 || file.writeAt(0, data, size)) && FlushDescriptor(file.fd()) && CloseChecked(file);
  if (!written || !RenameOver(temporary, path)) {
    file.close();
    RemoveName(temporary);
    return false;
  }
  return FlushFolder(folder);
}

NewFileOutcome WriteNewFileByRename(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string temporary;
  FileHandle file = CreateTemporaryBeside(path, temporary);
  if (!file.isOpen()) return NewFileOutcome::Failed;
  const bool written = (size == 0 || file.writeAt(0, data, size)) && FlushDescriptor(file.fd()) && CloseChecked(file);
  if (!written || !RenameWithoutReplacing(temporary, path)) {
    const bool taken = written && errno == EEXIST;
    file.close();
    RemoveName(temporary);
    return taken ? NewFileOutcome::Exists : NewFileOutcome::Failed;
  }
  return FlushFolder(FolderOf(path)) ? NewFileOutcome::Written : NewFileOutcome::Failed;
}

bool MakeFolder(const std::string& path) { return MakeFolderAt(path); }

std::vector<MountEntry> ParseMountTable(const std::string& mountInfo) {
  // Each line: mount id, parent id, major:minor, root within the file system, mount
  // point, options, optional fields, "-", file system type, source, its options.
  std::vector<MountEntry> mounts;
  std::istringstream lines(mountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, fsRoot, mountPoint, options, field;
    if (!(fields >> id >> parent >> device >> fsRoot >> mountPoint >> options)) continue;
    while (fields >> field && field != "-") {
    }
    MountEntry entry;
    if (field != "-" || !(fields >> entry.type)) continue;
    fields >> entry.source;
    entry.mountPoint = UnescapeMountField(mountPoint);
    entry.type = UnescapeMountField(entry.type);
    entry.source = UnescapeMountField(entry.source);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

bool MountTableHasRoot(const std::string& mountInfo, const std::string& root) {
  const std::string wanted = WithoutTrailingSlash(root);
  for (const MountEntry& mount : ParseMountTable(mountInfo)) {
    if (WithoutTrailingSlash(mount.mountPoint) == wanted) return true;
  }
  return false;
}
