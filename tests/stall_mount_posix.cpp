/*
 * Starts the file system server as a child process and steers it through small files in a control
 * folder. The server looks for them at each request, so creating one switches a hold or failure on
 * and unlinking it switches it off. The constructor returns once the mount is up or m_unavailable
 * says why not; from then on m_server is above zero only while there is a child to stop and reap.
 */
#include "tests/stall_mount.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr long kFuseMagic = 0x65735546;

bool IsFuseMount(const std::string& path) {
  struct statfs st {};
  return ::statfs(path.c_str(), &st) == 0 && st.f_type == kFuseMagic;
}

}  // namespace

StallMount::StallMount(const std::string& mountName) : m_mountPoint(m_mountRoot.file(mountName)) {
#ifndef VANTREL_STALL_FS
  m_unavailable = "the stalling mount was not built here (libfuse3 missing when configured)";
  return;
#else
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    m_unavailable = "no usable /dev/fuse here: the stalling mount cannot be made";
    return;
  }
  std::filesystem::create_directory(m_mountPoint);
  m_server = ::fork();
  if (m_server == 0) {
    // execv returns only on failure; _exit then ends the child without running destructors or exit
    // handlers copied from the test process.
    const char* const args[] = {
        VANTREL_STALL_FS, m_source.path().c_str(), m_mountPoint.c_str(), m_control.path().c_str(), "-o", "auto_unmount",
        nullptr};
    ::execv(args[0], const_cast<char* const*>(args));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!IsFuseMount(m_mountPoint)) {
    int status = 0;
    // A failed fork is caught before waitpid, where -1 would mean any child. A child that has
    // ended is reaped here, so its pid must not be signalled later.
    if (m_server < 0 || ::waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      m_unavailable = "the stalling mount did not come up (fuse refused it here)";
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      m_unavailable = "the stalling mount did not come up within 10 s";
      takeDown();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#endif
}

StallMount::~StallMount() { takeDown(); }

void StallMount::holdReadsFrom(std::uint64_t from, const std::string& name, Readers readers) {
  ::unlink(m_control.file("holding").c_str());
  // The fields are split at spaces, so "-" keeps an empty name's place. With "4096 - all" a read
  // ending at byte 4096 passes, and one ending at 4097 waits.
  std::ofstream(m_control.file("hold")) << from << " " << (name.empty() ? "-" : name) << " "
                                        << (readers == Readers::Workers ? "workers" : "all") << "\n";
}

void StallMount::holdWritesFrom(std::uint64_t from, const std::string& name) {
  ::unlink(m_control.file("holding").c_str());
  std::ofstream(m_control.file("hold-write")) << from << " " << (name.empty() ? "-" : name) << "\n";
}

void StallMount::holdFlushes(const std::string& name) {
  ::unlink(m_control.file("holding").c_str());
  std::ofstream(m_control.file("hold-sync")) << (name.empty() ? "-" : name) << "\n";
}

// Makes no "holding" file, so waitUntilHolding does not notice a stalled statfs.
void StallMount::stallStatfs() { std::ofstream(m_control.file("stall-statfs")) << "on\n"; }

void StallMount::release() {
  ::unlink(m_control.file("stall-statfs").c_str());
  ::unlink(m_control.file("hold").c_str());
  ::unlink(m_control.file("hold-write").c_str());
  ::unlink(m_control.file("hold-sync").c_str());
  ::unlink(m_control.file("holding").c_str());
}

// The marker outlasts the wait that made it, until release or the next hold removes it.
bool StallMount::waitUntilHolding(int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (::access(m_control.file("holding").c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void StallMount::failFlushes(bool on) {
  if (on) {
    std::ofstream(m_control.file("fail-sync")) << "on\n";
  } else {
    ::unlink(m_control.file("fail-sync").c_str());
  }
}

void StallMount::failReads(std::uint64_t from, std::uint64_t to) {
  // Half-open range, which release leaves in force: with 100 and 200, a read of bytes 0 to 99
  // succeeds.
  std::ofstream(m_control.file("fail-reads")) << from << " " << to << "\n";
}

void StallMount::takeDown() {
  release();
  failFlushes(false);
  // kill with -1 would signal every process it may.
  if (m_server <= 0) return;
  // The server unmounts on its way out; should it not end in time, the mount is
  // detached so nothing still inside it can keep it up, and the server killed.
  ::kill(m_server, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(m_server, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::umount2(m_mountPoint.c_str(), MNT_DETACH);
      ::kill(m_server, SIGKILL);
      ::waitpid(m_server, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (IsFuseMount(m_mountPoint)) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
  // Lets the destructor call this again after the constructor's timeout already has.
  m_server = -1;
}
