#pragma once

#include <string>
#include <sys/types.h>

#include "test_support.h"

// A pass-through mount of a scratch folder whose reads can be held and whose flushes
// can be made to fail, standing in for a failing card or a dead network share. The
// mount is always taken down with the object, held reads let go first.
class StallMount {
 public:
  StallMount();
  ~StallMount();
  StallMount(const StallMount&) = delete;
  StallMount& operator=(const StallMount&) = delete;

  // Why no mount can be made here ("" when it is up); a test skips with this line.
  const std::string& unavailable() const { return m_unavailable; }
  // A file as the mount shows it, and the same file in the folder beneath.
  std::string file(const std::string& name) const { return m_mountPoint + "/" + name; }
  std::string beneath(const std::string& name) const { return m_source.file(name); }
  const std::string& path() const { return m_mountPoint; }

  // From now on, a read of a file whose path ends in `name` (any file when empty) that
  // reaches byte `from` waits until release.
  void holdReadsFrom(std::uint64_t from, const std::string& name = "");
  void release();
  // While on, every flush of a file on the mount fails with EIO.
  void failFlushes(bool on);

 private:
  void takeDown();

  TempDir m_source;
  TempDir m_control;
  TempDir m_mountRoot;
  std::string m_mountPoint;
  pid_t m_server = -1;
  std::string m_unavailable;
};
