#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "recording/file_handle.h"

// Asking the system's disk service, udisks2, over the system's D-Bus to open a block
// device read-only for a user who may not open it: udisks2 asks its authority (polkit),
// which may put its own prompt before the user, and hands back the open descriptor.
// Linux only.

enum class UdisksAnswer {
  Opened,         // `file` is the device, open read-only
  NoBus,          // no system bus to ask on
  NoService,      // udisks2 is not on the bus and cannot be started
  NotAuthorised,  // udisks2 (or the bus) refused: the user was not authorised
  UnknownDevice,  // udisks2 knows no block device of that number
  NoAnswer,       // no answer within the time a person has to answer the prompt
  WrongDevice,    // what came back is not that device, or not read-only; closed unused
  Failed,         // any other refusal; its name and text in `detail`
  Stopped,        // `stop` was set while waiting
};

struct UdisksOpening {
  UdisksAnswer answer = UdisksAnswer::Failed;
  FileHandle file;
  std::string detail;  // the bus's or udisks2's own words, for the user; may be empty
};

// How long the call waits for udisks2, a person's answer to the prompt included.
constexpr std::uint64_t kUdisksAnswerMicroseconds = 120'000'000;

// Asks udisks2 for `devicePath` (the block device numbered `deviceNumber`) read-only,
// with interactive authorisation allowed; waits up to kUdisksAnswerMicroseconds,
// looking at `stop` ten times a second. The bus is DBUS_SYSTEM_BUS_ADDRESS when set.
UdisksOpening OpenThroughUdisks(const std::string& devicePath, std::uint64_t deviceNumber,
                                const std::atomic<bool>& stop);
