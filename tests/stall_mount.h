#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "tests/test_support.h"

// A pass-through mount of a scratch folder whose reads can be held and whose flushes
// can be made to fail, standing in for a failing card or a dead network share. The
// mount is always taken down with the object, held reads let go first.
class StallMount {
 public:
  // Mounted at a folder named `mountName` (any bytes but '/').
  explicit StallMount(const std::string& mountName = "mnt");
  ~StallMount();
  StallMount(const StallMount&) = delete;
  StallMount& operator=(const StallMount&) = delete;

  // Why no mount can be made here ("" when it is up); a test skips with this line.
  const std::string& unavailable() const { return m_unavailable; }
  // A file as the mount shows it, and the same file in the folder beneath.
  std::string file(const std::string& name) const { return m_mountPoint + "/" + name; }
  std::string beneath(const std::string& name) const { return m_source.file(name); }
  const std::string& path() const { return m_mountPoint; }

  enum class Readers { All, Workers };
  // From now on, a read of a file whose path ends in `name` (any file when empty) that
  // reaches byte `from` waits until release; with Workers, only a read by a thread that
  // is not its process's first, so a window's own reads go on.
  void holdReadsFrom(std::uint64_t from, const std::string& name = "", Readers readers = Readers::All);
  // From now on, a write that reaches byte `from` of a file whose path ends in `name`
  // (any file when empty) waits until release.
  void holdWritesFrom(std::uint64_t from, const std::string& name = "");
  // From now on, fsync of a file whose path ends in `name` (any when empty) waits until
  // release; the flush at each close goes on.
  void holdFlushes(const std::string& name = "");
  // From now on, asking the file system about itself (statfs) waits until release.
  void stallStatfs();
  // Lets every held read, write, flush and question go on; afterwards nothing is held.
  void release();
  // Waits until a read, write or flush is being held, for at most `seconds`; false if none came.
  bool waitUntilHolding(int seconds = 10) const;
  // While on, every flush of a file on the mount fails with EIO.
  void failFlushes(bool on);
  // From now on, every read that touches a byte from `from` up to `to` fails with EIO.
  void failReads(std::uint64_t from, std::uint64_t to);

 private:
  void takeDown();

  TempDir m_source;
  TempDir m_control;
  TempDir m_mountRoot;
  std::string m_mountPoint;
  pid_t m_server = -1;
  std::string m_unavailable;
};

// Lets the mount's held reads go after `seconds` unless it goes first: a window that
// waits for a held read then fails its test instead of hanging it.
class ReleaseLater {
 public:
  ReleaseLater(StallMount& mount, int seconds);
  ~ReleaseLater();
  ReleaseLater(const ReleaseLater&) = delete;
  ReleaseLater& operator=(const ReleaseLater&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_gone;
  bool m_going = false;
  std::thread m_thread;
};
