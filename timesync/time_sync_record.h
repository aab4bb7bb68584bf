#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 11 bytes of "timesync.bin": "T:", year byte, month, day, hour, minute, ":T;", 0.
using TimeSyncBytes = std::array<std::uint8_t, 11>;

// Builds the clock record. The year byte is the low byte of the year plus 48, modulo
// 256: the year minus 2000 for 2000 to 2255. Seconds are not written.
TimeSyncBytes TimeSyncRecord(int year, int month, int day, int hour, int minute);

// The clock file's path on the volume whose root is `root`.
std::string TimeSyncPath(const std::string& root);

// Replaces the file at `path` with one holding exactly `record`, flushed to the medium
// (ReplaceWholeFile). False on any failure; an older file is then left as it was.
bool WriteTimeSyncFile(const std::string& path, const TimeSyncBytes& record);
