#include "export/stale_exports.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "export/staged_files.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"

namespace {

// Folders remembered at most; the oldest go first.
constexpr std::size_t kMostFolders = 64;
// The list is small; anything longer is not one.
constexpr std::size_t kMostListBytes = 64 * 1024;

std::vector<std::string> ReadList(const std::string& listPath) {
  std::vector<std::string> folders;
  const FileHandle file = OpenOwnFileForReading(listPath);
  if (!file.isOpen()) return folders;
  std::string text(kMostListBytes, '\0');
  const long n = file.readUpTo(0, text.data(), text.size());
  if (n <= 0) return folders;
  text.resize(static_cast<std::size_t>(n));
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) folders.push_back(line);
  }
  return folders;
}

bool WriteList(const std::string& listPath, const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) text += folder + "\n";
  return ReplaceWholeFile(listPath, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// True for a name only a staged set of this program makes.
bool IsStagedTemporary(const std::string& name) {
  const std::size_t marker = std::strlen(kStagedMarker);
  return name.size() > marker + 1 && name[0] == '.' && name.compare(name.size() - marker, marker, kStagedMarker) == 0;
}

// Removes the stale temporaries in `folder`; false when some may be left (one still
// locked by its owner) or the folder cannot be looked through.
bool SweepFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(std::filesystem::u8path(folder), error);
  if (error) return false;
  bool clean = true;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    const std::string name = entries->path().filename().u8string();
    if (!IsStagedTemporary(name)) continue;
    const std::string path = folder + kPathSeparator + name;
    FileHandle file(OpenDescriptor(path, OpenMode::ReadNoFollow));
    if (!file.isOpen()) {
      // On Windows a running export's handle shares no deleting, so its files refuse
      // this open as they would the lock.
      if (errno == EBUSY) clean = false;
      continue;
    }
    if (DescribeDescriptor(file.fd()).kind != NameKind::Regular) continue;
    // Its owner holds the lock for as long as it may still give the file its name.
    if (!TryLock(file.fd(), LockKind::Exclusive)) {
      clean = false;
      continue;
    }
    if (!SameFile(LookAtName(path).identity, DescribeDescriptor(file.fd()).identity)) {
      clean = false;
      continue;
    }
    // Where a file open anywhere keeps its name (Windows), the sweep's own handle would
    // keep this one: it goes first, and the removal still fails while another holds it.
    if (kOpenFilesBlockOthers) file.close();
    if (!RemoveName(path)) clean = false;
  }
  return clean;
}

}  // namespace

bool RememberExportFolder(const std::string& listPath, const std::string& folder) {
  std::vector<std::string> folders = ReadList(listPath);
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  folders.push_back(folder);
  if (folders.size() > kMostFolders) folders.erase(folders.begin(), folders.end() - kMostFolders);
  return WriteList(listPath, folders);
}

void RemoveStaleExports(const std::string& listPath) {
  const std::vector<std::string> folders = ReadList(listPath);
  if (folders.empty()) return;
  std::vector<std::string> kept;
  for (const std::string& folder : folders) {
    if (!SweepFolder(folder)) kept.push_back(folder);
  }
  if (kept != folders) WriteList(listPath, kept);
}
