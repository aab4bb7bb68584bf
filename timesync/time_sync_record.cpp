#include "timesync/time_sync_record.h"

#include "recording/file_rules.h"
#include "recording/file_system.h"

TimeSyncBytes TimeSyncRecord(int year, int month, int day, int hour, int minute) {
  return {'T',
          ':',
          static_cast<std::uint8_t>(((year & 0xFF) + 48) % 256),
          static_cast<std::uint8_t>(month),
          static_cast<std::uint8_t>(day),
          static_cast<std::uint8_t>(hour),
          static_cast<std::uint8_t>(minute),
          ':',
          'T',
          ';',
          0x00};
}

std::string TimeSyncPath(const std::string& root) {
  if (!root.empty() && (root.back() == '/' || root.back() == kPathSeparator)) return root + "timesync.bin";
  return root + kPathSeparator + "timesync.bin";
}

bool WriteTimeSyncFile(const std::string& path, const TimeSyncBytes& record) {
  // The device must not take an old clock for a new one, nor a cut one: the new file
  // is complete on the card before it takes the name, and before the user is told to
  // take the card out.
  return ReplaceWholeFile(path, record.data(), record.size());
}
