#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  // `name` inside the folder; a '/' in it is the platform's separator.
  std::string file(const std::string& name) const;

 private:
  std::string m_path;
};

// A file-size limit for the process while it lives, as a full disk would set one.
// Writes past it fail with EFBIG instead of raising SIGXFSZ. Linux only: Windows has no
// such limit, so there a case that makes one fails; such cases skip themselves there.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t m_oldCurrent = 0;
  std::uint64_t m_oldMaximum = 0;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// The whole file at `path` as text, its bytes as they are.
std::string FileText(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::uintmax_t FileSize(const std::string& path);

// What ends each line a program prints on its standard output or error: "\r\n" on
// Windows, where the C library writes text so.
extern const char* const kPrintedLineEnd;
// `text` with each '\n' as a program prints it.
std::string AsPrinted(const std::string& text);

// The calling thread's timer slack in nanoseconds, as Linux keeps it; Windows has none, so
// there a case that asks fails.
long ThreadTimerSlack();

// Linux's views of the calling thread and the process, for the cases that look at them;
// on Windows a case that asks fails. True when the thread's reads wait behind everyone
// else's; the number of this process's descriptors open on `path`; `fd`'s offset.
bool ThreadReadsAtIdlePriority();
int DescriptorsOpenOn(const std::string& path);
std::int64_t DescriptorOffset(int fd);

// Writes `bytes` at `offset` into the file at `path` from a process of its own, as another
// program would, past any lock this process holds; true once it has written them all.
// Linux's; on Windows a case that asks fails.
bool WriteInAnotherProcess(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes);

// Makes a FIFO at `path`; false where the platform has none (Windows).
bool MakeFifo(const std::string& path);
// Makes a device node like /dev/null at `path`; false, with errno set, where it cannot
// (EPERM for a user who may not, ENOSYS on Windows).
bool MakeNullDevice(const std::string& path);
// The permission bits of the file at `path`, and setting them: Linux's; on Windows a case
// that asks fails.
unsigned PermissionBits(const std::string& path);
bool SetPermissionBits(const std::string& path, unsigned bits);

// Leaves the case out on Windows, where what it tests cannot happen there (links,
// FIFOs, flock, the stalling mount, rewriting a file the player holds); the run lists it
// as skipped, with `reason`.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "cannot happen on Windows: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
