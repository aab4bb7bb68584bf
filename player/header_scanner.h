#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/background_job.h"
#include "recording/file_system.h"
#include "recording/header_scan.h"

// Scans the headers of an opened recording on a thread of its own, with a read-only
// handle of its own at idle I/O priority, and hands the results to the window's thread
// in stretches as the scan goes. It never touches the player's state or widgets.
class HeaderScanner : public QObject {
  Q_OBJECT
 public:
  explicit HeaderScanner(QObject* parent = nullptr);
  ~HeaderScanner() override;
  HeaderScanner(const HeaderScanner&) = delete;
  HeaderScanner& operator=(const HeaderScanner&) = delete;

  // Cancels any scan and starts one of the first `blockCount` blocks of `path`. Given the
  // player's descriptor `openOn`, the scan reads only when the file it opens at `path` is
  // the very one the player has open: one put in its place since reads nothing.
  void start(const std::string& path, std::uint32_t blockCount, int openOn = -1);
  // Gives the scan up and drops what it had not delivered, without waiting for it: a
  // scan inside a read that does not return (a failing card, a dead share) ends on its
  // own once the read does, with its handle and results its own, and delivers nothing.
  void cancel();
  // True from start until the last stretch has been delivered or the scan cancelled.
  bool scanning() const { return m_scanning; }

  // Runs on the scan thread after each stretch but the last is read and handed on, with
  // the blocks read so far and the scan's own stop flag, set once it is given up. Tests
  // change the file or hold the scan here; set it before start.
  std::function<void(std::uint32_t blocksRead, const std::atomic<bool>& stopped)> afterStretch;

 signals:
  // Delivered on the window's thread: stamps of the blocks from `first` on, and the
  // marks of everything scanned so far.
  void scanned(std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks);
  // The scan has read every block it could; `scanned` will not come again.
  void finished();

 private:
  struct Stretch {
    std::uint32_t first = 0;
    std::vector<BlockStamp> stamps;
    std::vector<MarkRun> marks;
    bool last = false;
  };

  static void run(JobChannel<Stretch>& channel, const std::string& path, std::uint32_t blockCount,
                  FileIdentity expected, const std::function<void(std::uint32_t, const std::atomic<bool>&)>& hook);
  void deliver(Stretch& stretch);

  // The scan running now; its stretches come back through it.
  BackgroundJob<Stretch> m_job;
  bool m_scanning = false;
};
