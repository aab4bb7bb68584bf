#include "tests/probe_process.h"

bool Probe::takeLine(const std::string& line) {
  for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
    std::string got = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    // A program's C library on Windows prints text lines with "\r\n".
    if (!got.empty() && got.back() == '\r') got.pop_back();
    if (got == line) return true;
  }
  return false;
}
