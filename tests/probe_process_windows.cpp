/*
 * Starts a program with CreateProcessW on two pipes and talks to it in lines through m_pending,
 * which keeps what follows an awaited line for the next wait. The process handle is held from the
 * start until kill or millisecondsToEnd closes it and sets it to null, so the destructor can call
 * kill in either case. The pipe ends kept here are stored as C library descriptors, and HandleOf
 * gets the Win32 handle back for each peek, read and write.
 */
#include "tests/probe_process.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <chrono>
#include <thread>

namespace {

std::wstring Wide(const std::string& utf8) {
  // The first call only measures and the second fills. The size is passed in, so no terminating
  // null is counted: the two bytes of "é" give a length of 1.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// One argument of a command line as the C library's start-up splits it again.
std::wstring Quoted(const std::string& argument) { return L"\"" + Wide(argument) + L"\""; }

}  // namespace

std::string ProgramBesideThisOne(const std::string& name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and n equals the buffer's size, so the buffer doubles, from
    // 260 to 520 characters at first, and the call is repeated.
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  // The + 1 keeps the separator: "C:\build\tests.exe" is cut to "C:\build\" and the name follows
  // directly.
  return Utf8(self.substr(0, self.find_last_of(L"\\/") + 1)) + name;
}

Probe::Probe(const std::string& program, const std::string& recording, const std::string& startDir) {
  // TRUE makes both ends of each pipe inheritable, which the child needs for its own two.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
  if (!::CreatePipe(&childIn, &ourIn, &inherited, 0)) return;
  if (!::CreatePipe(&ourOut, &childOut, &inherited, 0)) {
    ::CloseHandle(childIn);
    ::CloseHandle(ourIn);
    return;
  }
  // Only the child's ends are handed down.
  ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = childIn;
  start.hStdOutput = childOut;
  start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  // With no application name passed, the program is taken from the start of this line, and the
  // quotes keep a path with spaces whole. CreateProcessW may write into the line, so it must be a
  // modifiable string.
  std::wstring command = Quoted(program) + L" " + Quoted(recording);
  const std::wstring folder = Wide(startDir);
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
                       &start, &process)) {
    ::CloseHandle(process.hThread);
    // This handle is what later waits and the exit code go through; it stays valid after the
    // process has ended.
    m_process = process.hProcess;
    m_pid = static_cast<long>(process.dwProcessId);
  } else {
    ADD_FAILURE() << "the program did not start: error " << ::GetLastError();
  }
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  // The descriptors take over the handles, so closing them with _close closes the pipe ends too,
  // and ourIn and ourOut get no CloseHandle.
  m_in = ::_open_osfhandle(reinterpret_cast<intptr_t>(ourIn), _O_WRONLY | _O_BINARY);
  m_out = ::_open_osfhandle(reinterpret_cast<intptr_t>(ourOut), _O_RDONLY | _O_BINARY);
}

void Probe::kill() {
  if (m_process == nullptr) return;
  ::TerminateProcess(m_process, 1);
  ::WaitForSingleObject(m_process, INFINITE);
  ::CloseHandle(m_process);
  m_process = nullptr;
  m_pid = -1;
}

Probe::~Probe() {
  kill();
  if (m_in >= 0) ::_close(m_in);
  if (m_out >= 0) ::_close(m_out);
}

bool Probe::waitForLine(const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (takeLine(line)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A pipe has no wait with a time-out here: it is looked at until something is there.
    DWORD waiting = 0;
    // This fails once the pipe is empty and the child's end is closed, so the wait ends early when
    // the program has gone.
    if (!::PeekNamedPipe(HandleOf(m_out), nullptr, 0, nullptr, &waiting, nullptr)) return false;
    if (waiting == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    char buffer[256];
    DWORD n = 0;
    // Bytes are known to be waiting, so the read returns at once with up to 256 of them and cannot
    // block past the deadline.
    if (!::ReadFile(HandleOf(m_out), buffer, sizeof buffer, &n, nullptr) || n == 0) return false;
    m_pending.append(buffer, n);
  }
}

void Probe::send(const std::string& command) const {
  const std::string line = command + "\n";
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(HandleOf(m_in), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
              written == line.size());
}

long Probe::millisecondsToEnd(bool& endedWell) {
  endedWell = false;
  if (m_process == nullptr) return -1;
  const auto from = std::chrono::steady_clock::now();
  // After a time-out the handle is kept, so kill can still end the process.
  if (::WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0) return -1;
  const long elapsed = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count());
  DWORD code = 1;
  endedWell = ::GetExitCodeProcess(m_process, &code) && code == 0;
  ::CloseHandle(m_process);
  m_process = nullptr;
  m_pid = -1;
  return elapsed;
}
