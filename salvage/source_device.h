#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_handle.h"

// The recovery's source as the system knows it: a card image or any regular file, or a
// block device (a card, a partition of one). Opened read-only and nothing else: no lock,
// no mount, no write, so the source stays exactly as it was.

struct SourceFacts {
  std::string path;
  bool isDevice = false;
  std::uint64_t size = 0;
  // What the system tells of the device; empty when it tells nothing (an image file).
  std::string model;
  std::string serial;
  // The device's own number, for telling whether a folder lies on it.
  std::uint64_t deviceNumber = 0;
};

enum class SourceOpening {
  Opened,
  Missing,       // no such file or device
  NotPermitted,  // the user may not read it (a device only root and the disk group read),
                 // and the system's disk service did not open it either
  Cancelled,     // stopped while waiting for the disk service's answer
  NotSource,     // a folder, a FIFO, a terminal: nothing that can be read as a card
  Failed,        // any other failure, its errno in `error`
};

// Opens `path` read-only, without blocking and without a lock, and tells its size and
// what the system knows of it. A device the user may not open is asked of the system's
// disk service where there is one (on Linux udisks2, whose authority may prompt the
// user); `stop` ends that wait. When it is NotPermitted, `why` tells the service's answer.
FileHandle OpenSourceReadOnly(const std::string& path, const std::atomic<bool>& stop, SourceOpening& outcome,
                              SourceFacts& facts, int& error, std::string& why);

// True when `folder` lies on the source: on the device itself or on a partition of it.
bool FolderIsOnSource(const std::string& folder, const SourceFacts& facts);

// A drive a card may be in: its device path, size and what the system calls it.
struct RemovableDrive {
  std::string path;   // /dev/sdb, /dev/mmcblk0; \\.\E: on Windows
  std::uint64_t size = 0;
  std::string model;
};

// The removable drives and card slots holding a medium, in the system's order.
std::vector<RemovableDrive> ListRemovableDrives();
