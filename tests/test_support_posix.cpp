/*
 * Carries out the test helpers with POSIX and Linux calls. TempDir and FileSizeLimit change the
 * system in their constructors and undo it in their destructors, so each must outlive the work
 * that depends on it. The free functions keep no state and hand a failed call back through their
 * return value.
 */
#include "tests/test_support.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <stdexcept>
#include <linux/ioprio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

std::string TempDir::file(const std::string& name) const { return m_path + "/" + name; }

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  m_oldCurrent = old.rlim_cur;
  m_oldMaximum = old.rlim_max;
  rlimit lim = old;
  // Only the soft limit drops: an unprivileged process may raise it again as far as the hard one,
  // which lets the destructor restore it.
  lim.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
  const rlimit old{static_cast<rlim_t>(m_oldCurrent), static_cast<rlim_t>(m_oldMaximum)};
  setrlimit(RLIMIT_FSIZE, &old);
}

const char* const kPrintedLineEnd = "\n";

long ThreadTimerSlack() { return prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0); }

bool ThreadReadsAtIdlePriority() {
  return IOPRIO_PRIO_CLASS(::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0)) == IOPRIO_CLASS_IDLE;
}

int DescriptorsOpenOn(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A link that cannot be read comes back empty and matches no real path. `path` has to be spelt
    // as the kernel shows it: absolute, with links resolved.
    if (std::filesystem::read_symlink(entry.path(), error) == std::filesystem::path(path)) ++count;
  }
  return count;
}

std::int64_t DescriptorOffset(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool MakeNullDevice(const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; }

unsigned PermissionBits(const std::string& path) {
  struct stat st {};
  // 0 also stands for a file that stat cannot reach.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool SetPermissionBits(const std::string& path, unsigned bits) { return ::chmod(path.c_str(), bits) == 0; }

bool WriteInAnotherProcess(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  const pid_t writer = ::fork();
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor
  // flushes its copied output buffers. A short write counts as failure.
  if (writer == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                                   static_cast<ssize_t>(bytes.size());
    ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
  }
  int status = -1;
  // Waiting for the child means the bytes are written by the time this returns true.
  return writer > 0 && ::waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
