#include "salvage/source_device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "recording/file_system.h"
#include "salvage/recovery_texts.h"
#include "salvage/udisks_opener.h"

namespace {

// The first line of a small text file the kernel keeps under /sys, trimmed; empty
// when there is none.
std::string SysText(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string SysFolder(std::uint64_t device) {
  return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The whole disk a partition belongs to; the device itself when it is not a partition.
std::uint64_t DiskOf(std::uint64_t device) {
  const std::string folder = SysFolder(device);
  if (SysText(folder + "/partition").empty()) return device;
  const std::string parent = SysText(folder + "/../dev");
  unsigned maj = 0, min = 0;
  if (std::sscanf(parent.c_str(), "%u:%u", &maj, &min) != 2) return device;
  return makedev(maj, min);
}

// The sentence telling why udisks2 did not open the device.
std::string UdisksReason(const UdisksOpening& opening) {
  const RecoveryTextTable& t = RecoveryTexts();
  const char* answer = "";
  switch (opening.answer) {
    case UdisksAnswer::NoBus: answer = t.udisksNoBus.shown(); break;
    case UdisksAnswer::NoService: answer = t.udisksNoService.shown(); break;
    case UdisksAnswer::NotAuthorised: answer = t.udisksNotAuthorised.shown(); break;
    case UdisksAnswer::UnknownDevice: answer = t.udisksUnknownDevice.shown(); break;
    case UdisksAnswer::NoAnswer: answer = t.udisksNoAnswer.shown(); break;
    case UdisksAnswer::WrongDevice: answer = t.udisksWrongDevice.shown(); break;
    case UdisksAnswer::Failed:
    case UdisksAnswer::Opened:
    case UdisksAnswer::Stopped: break;
  }
  std::string reason = std::string(t.udisksLead.shown()) + answer;
  if (opening.detail.empty()) return reason;
  // The bus's or udisks2's own words: beside the sentence, or as the answer itself.
  return *answer != '\0' ? reason + " (" + opening.detail + ")" : reason + t.udisksSaid.shown() + opening.detail;
}

// A block device the user may not open, asked of udisks2: open read-only, or closed
// with the reason in `why`.
FileHandle OpenDeviceThroughUdisks(const std::string& path, const std::atomic<bool>& stop, SourceOpening& outcome,
                                   std::string& why) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return {};
  // udisks2 keeps a device under its own name, not under a link to it.
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string device = real != nullptr ? real : path;
  std::free(real);
  UdisksOpening opening = OpenThroughUdisks(device, node.st_rdev, stop);
  if (opening.answer == UdisksAnswer::Stopped) outcome = SourceOpening::Cancelled;
  if (opening.answer != UdisksAnswer::Opened) {
    if (opening.answer != UdisksAnswer::Stopped) why = UdisksReason(opening);
    return {};
  }
  return std::move(opening.file);
}

}  // namespace

FileHandle OpenSourceReadOnly(const std::string& path, const std::atomic<bool>& stop, SourceOpening& outcome,
                              SourceFacts& facts, int& error, std::string& why) {
  facts = {};
  facts.path = path;
  error = 0;
  why.clear();
  FileHandle file(OpenDescriptor(path, OpenMode::Read));
  if (!file.isOpen() && (errno == EACCES || errno == EPERM)) {
    error = errno;
    outcome = SourceOpening::NotPermitted;
    file = OpenDeviceThroughUdisks(path, stop, outcome, why);
    if (!file.isOpen()) return {};
  } else if (!file.isOpen()) {
    error = errno;
    outcome = error == ENOENT || error == ENOTDIR ? SourceOpening::Missing
              : error == EISDIR                   ? SourceOpening::NotSource
                                                  : SourceOpening::Failed;
    return {};
  }
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) {
    error = errno;
    outcome = SourceOpening::Failed;
    return {};
  }
  if (S_ISREG(st.st_mode)) {
    facts.size = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    facts.isDevice = true;
    facts.deviceNumber = st.st_rdev;
    const off_t end = ::lseek(file.fd(), 0, SEEK_END);
    facts.size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    const std::string disk = SysFolder(DiskOf(st.st_rdev));
    facts.model = SysText(disk + "/device/model");
    if (facts.model.empty()) facts.model = SysText(disk + "/device/name");  // an SD card in a card slot
    facts.serial = SysText(disk + "/device/serial");
  } else {
    outcome = SourceOpening::NotSource;
    return {};
  }
  outcome = SourceOpening::Opened;
  return file;
}

bool FolderIsOnSource(const std::string& folder, const SourceFacts& facts) {
  if (!facts.isDevice) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  return st.st_dev == facts.deviceNumber || DiskOf(st.st_dev) == facts.deviceNumber;
}

std::vector<RemovableDrive> ListRemovableDrives() {
  std::vector<RemovableDrive> drives;
  DIR* folder = ::opendir("/sys/block");
  if (folder == nullptr) return drives;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    const std::string sys = "/sys/block/" + name;
    // A card slot built into the computer does not count as removable, its cards do.
    const bool cardSlot = name.rfind("mmcblk", 0) == 0;
    if (name[0] == '.' || (SysText(sys + "/removable") != "1" && !cardSlot)) continue;
    const std::uint64_t sectors = std::strtoull(SysText(sys + "/size").c_str(), nullptr, 10);
    if (sectors == 0) continue;  // an empty reader
    std::string model = SysText(sys + "/device/model");
    if (model.empty()) model = SysText(sys + "/device/name");
    drives.push_back({"/dev/" + name, sectors * 512, model});
  }
  ::closedir(folder);
  return drives;
}
