/*
 * Starts a program by fork and exec with a pipe on its standard input and another on its standard
 * output, and talks to it in lines. What is read gathers in m_pending, so lines that arrive after
 * the awaited one stay there for the next wait. m_pid names the child until kill or
 * millisecondsToEnd has collected it and is -1 from then on, which keeps the destructor from
 * signalling a process already gone.
 */
#include "tests/probe_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Adds `option` to the sanitizer options in the environment variable `name`.
void AppendOption(const char* name, const std::string& option) {
  const char* old = std::getenv(name);
  // Options are joined by colons, so those already set stay: "a=1" with "b=0" added becomes
  // "a=1:b=0".
  const std::string value = old == nullptr || *old == '\0' ? option : std::string(old) + ":" + option;
  ::setenv(name, value.c_str(), 1);
}

}  // namespace

Probe::Probe(const std::string& program, const std::string& recording, const std::string& startDir) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[1]);
    ::close(out[0]);
    // The child leaves by _exit, since exit would run the test program's own exit handlers in the
    // forked copy.
    if (::chdir(startDir.c_str()) != 0) ::_exit(126);
    // The leak check stops every thread to look at it, which waits out a held read;
    // the thread checker waits a second at exit of its own accord.
    AppendOption("ASAN_OPTIONS", "detect_leaks=0");
    AppendOption("TSAN_OPTIONS", "atexit_sleep_ms=0");
    ::execl(program.c_str(), program.c_str(), recording.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The child's ends are closed on this side, so a read of its output meets end of file once the
  // child is gone.
  m_pid = pid;
  ::close(in[0]);
  ::close(out[1]);
  m_in = in[1];
  m_out = out[0];
}

std::string ProgramBesideThisOne(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / name).string();
}

void Probe::kill() {
  if (m_pid <= 0) return;
  ::kill(static_cast<pid_t>(m_pid), SIGKILL);
  ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
  m_pid = -1;
}

Probe::~Probe() {
  kill();
  if (m_in >= 0) ::close(m_in);
  if (m_out >= 0) ::close(m_out);
}

bool Probe::waitForLine(const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (takeLine(line)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    // Only the time left is given to poll, so output that comes in many pieces still shares one
    // ten-second limit.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    const ssize_t n = ::read(m_out, buffer, sizeof buffer);
    if (n <= 0) return false;
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
}

void Probe::send(const std::string& command) const {
  const std::string line = command + "\n";
  EXPECT_EQ(::write(m_in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

long Probe::millisecondsToEnd(bool& endedWell) {
  const auto from = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - from < std::chrono::seconds(10)) {
    int status = -1;
    // WNOHANG makes waitpid return 0 while the child runs; once it returns the pid, the child is
    // collected and the pid may be reused, so it is forgotten.
    if (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == m_pid) {
      m_pid = -1;
      endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      return static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}
