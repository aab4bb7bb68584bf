#include "time_sync_record.h"

#include <fcntl.h>
#include <unistd.h>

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
  if (!root.empty() && root.back() == '/') return root + "timesync.bin";
  return root + "/timesync.bin";
}

bool WriteTimeSyncFile(const std::string& path, const TimeSyncBytes& record, FileHandle& file) {
  file = FileHandle(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!file.isOpen()) file = FileHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file.isOpen()) return false;
  // The device must not take an old clock for a new one: every step is checked, and
  // the data reaches the card before the user is told to take it out.
  return file.writeAt(0, record.data(), record.size()) &&
         ::ftruncate(file.fd(), static_cast<off_t>(record.size())) == 0 && ::fsync(file.fd()) == 0;
}
