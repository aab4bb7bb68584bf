#include "export/direct_writes.h"

#include <fcntl.h>

bool WriteStraightToDisk(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  // The file system checks when the flag is set whether it can take such writes.
  return ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}
