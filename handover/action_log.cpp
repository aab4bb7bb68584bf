#include "handover/action_log.h"

#include <vector>

#include "recording/file_handle.h"

#include "recording/file_rules.h"

ActionLog::ActionLog(std::string path, Clock clock, FailureReport reportFailure)
    : m_path(std::move(path)), m_clock(std::move(clock)), m_reportFailure(std::move(reportFailure)) {}

bool ActionLog::write(const std::string& action, const JsonLine& details) {
  JsonLine line;
  line.text("time", m_clock ? m_clock() : std::string()).text("action", action).members(details);
  const std::string text = line.line();
  const bool written = AppendToOwnFile(m_path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!written && !m_failing && m_reportFailure) m_reportFailure();
  m_failing = !written;
  return written;
}

std::vector<std::string> ActionLinesForSource(const std::string& path, const std::string& source) {
  std::vector<std::string> lines;
  const FileHandle file = OpenOwnFileForReading(path);
  if (!file.isOpen()) return lines;
  // Lines are written by this program alone, each member as JsonString makes it, so the
  // source's member is found as the very text it was written as.
  const std::string member = "\"source\":" + JsonString(source);
  std::string pending;
  std::vector<char> buffer(65536);
  std::uint64_t offset = 0;
  for (;;) {
    const long n = file.readUpTo(offset, buffer.data(), buffer.size());
    if (n <= 0) break;
    offset += static_cast<std::uint64_t>(n);
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string one = pending.substr(start, end - start);
      if (one.find(member) != std::string::npos) lines.push_back(one);
    }
    pending.erase(0, start);
    // No line the player writes comes near this; a file that is not its log stays bounded.
    if (pending.size() > (1u << 20)) pending.clear();
  }
  return lines;
}
