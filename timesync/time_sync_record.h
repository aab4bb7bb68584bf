#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "file_handle.h"

// The 11 bytes of "timesync.bin": "T:", year byte, month, day, hour, minute, ":T;", 0.
using TimeSyncBytes = std::array<std::uint8_t, 11>;

// Builds the clock record. The year byte is the low byte of the year plus 48, modulo
// 256: the year minus 2000 for 2000 to 2255. Seconds are not written.
TimeSyncBytes TimeSyncRecord(int year, int month, int day, int hour, int minute);

// The clock file's path on the volume whose root is `root`.
std::string TimeSyncPath(const std::string& root);

// Opens the existing file at `path` for reading and writing, or creates it, and makes
// it hold exactly `record`, flushed to the medium. The file stays open in `file`
// until the caller closes it. False on any failure, the write and the flush included.
bool WriteTimeSyncFile(const std::string& path, const TimeSyncBytes& record, FileHandle& file);
