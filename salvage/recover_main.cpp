// vantrel-recover: recovers the frames of a damaged or formatted card, or of a
// recording that was never closed, from an image or a device, into a folder.
// Exit status: 0 recordings written, 1 no frame found, 2 bad usage or a source that
// cannot be read (or an output folder refused), 3 the recordings could not be saved,
// 130 interrupted.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "salvage/progress_text.h"
#include "salvage/recovery.h"
#include "salvage/recovery_texts.h"
#include "salvage/terminal.h"

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace {

std::atomic<bool> g_stop{false};

extern "C" void OnInterrupt(int) { g_stop.store(true); }

// Progress on standard error: one line rewritten in place on a terminal, otherwise a
// plain line now and then, so a log stays short.
class ProgressPrinter {
 public:
  ProgressPrinter() : m_terminal(StandardErrorIsTerminal()), m_start(std::chrono::steady_clock::now()) {}

  void show(const RecoveryProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool last = progress.done == progress.total;
    const auto every = m_terminal ? std::chrono::milliseconds(200) : std::chrono::milliseconds(5000);
    if (!last && m_shown && now - m_last < every) return;
    m_last = now;
    m_shown = true;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const std::string line = ProgressText(progress, seconds);
    if (m_terminal) {
      std::fprintf(stderr, "\r%s\033[K", line.c_str());
      m_open = true;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  void end() {
    if (m_open) std::fputc('\n', stderr);
    m_open = false;
  }

 private:
  bool m_terminal;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_last;
  bool m_shown = false;
  bool m_open = false;
};

int ExitStatus(RecoveryOutcome outcome) {
  switch (outcome) {
    case RecoveryOutcome::Written: return 0;
    case RecoveryOutcome::NoneFound: return 1;
    case RecoveryOutcome::SourceUnreadable:
    case RecoveryOutcome::OutputRefused: return 2;
    case RecoveryOutcome::WriteFailed: return 3;
    case RecoveryOutcome::Cancelled: return 130;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const RecoveryTextTable& texts = RecoveryTexts();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n", texts.usage.shown());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vantrel-recover %s\n", VANTREL_VERSION);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s\n", texts.usage.shown());
    return 2;
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);

  ProgressPrinter printer;
  const RecoveryResult result =
      RecoverRecordings({argv[1], argv[2], "vantrel-recover"}, g_stop, [&](const RecoveryProgress& p) { printer.show(p); });
  printer.end();
  if (result.outcome == RecoveryOutcome::Written) {
    std::printf("%s%llu\n", texts.written.shown(), static_cast<unsigned long long>(result.counts.recordings));
    for (const std::string& path : result.recordingPaths) std::printf("%s\n", path.c_str());
  } else {
    std::fprintf(stderr, "%s\n", result.message.c_str());
  }
  if (!result.reportPath.empty()) std::printf("%s%s\n", texts.reportAt.shown(), result.reportPath.c_str());
  return ExitStatus(result.outcome);
}
