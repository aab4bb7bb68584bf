#pragma once

#include <cstddef>

// Writes that go straight to the disk, past the page cache, where the system has them.

// What such writes must be aligned to: each buffer's address, the place in the file and
// the length. 4096 bytes is the largest logical block of the disks in use (512 and 4096).
constexpr std::size_t kDirectWriteAlignment = 4096;

// Asks that writes to `fd` go straight to the disk (on) or through the page cache (off);
// false where the system or the file system has no such writes.
bool WriteStraightToDisk(int fd, bool on);
