#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "jobs/background_job.h"
#include "recording/file_handle.h"
#include "recording/time_search.h"

// Runs a time search that has to read headers the scan has not reached, on a thread of
// its own, through positioned reads on a duplicate of the recording's descriptor, and
// hands the answer to the window's thread. The window's thread never waits for it: a
// cancel only lets go of the search, which ends after the read it may be inside.
//
// One search at a time: while one waits on a read (a slow or stalled card), a new one
// only takes the place of the request waiting behind it, and the same thread runs it
// when the read returns. However often Go is pressed, there is at most one thread, two
// descriptors and two copies of the stamps, and the latest time typed is the one answered.
class TimeLookup : public QObject {
  Q_OBJECT
 public:
  explicit TimeLookup(QObject* parent = nullptr);
  ~TimeLookup() override;
  TimeLookup(const TimeLookup&) = delete;
  TimeLookup& operator=(const TimeLookup&) = delete;

  // Cancels any search and starts one for `seconds` in the recording of `blockCount`
  // blocks open on `fd`, whose first blocks' stamps are `known`. False, with nothing
  // started, when the descriptor cannot be duplicated.
  bool start(int fd, std::vector<BlockStamp> known, std::uint32_t blockCount, std::int64_t seconds);
  // Drops the search in progress; its answer never comes.
  void cancel();
  // True from start until the answer is delivered or the search cancelled.
  bool running() const { return m_expecting; }

  // Runs on the search's thread before each header it reads; set it before start.
  // Tests hold a read here, as a slow card would.
  std::function<void(std::uint32_t block)> beforeRead;

 signals:
  // Delivered on the window's thread: the answer for `seconds`, and the stamps known
  // from block 0 on once it was found (those given, and every header after them when
  // the search had to read them all).
  void answered(std::int64_t seconds, const TimeSearch& search, const std::vector<BlockStamp>& known);

 private:
  // What the search's thread hands back.
  struct Answer {
    TimeSearch search;
    std::vector<BlockStamp> known;
    std::int64_t seconds = 0;
  };
  // One search to run.
  struct Request {
    std::shared_ptr<FileHandle> file;
    std::vector<BlockStamp> known;
    std::uint32_t blockCount = 0;
    std::int64_t seconds = 0;
  };
  // What the window's thread and the search's thread share.
  struct Slot {
    std::mutex mutex;
    // Guarded by the mutex: a search thread runs; its answer is still wanted; the
    // request to run next.
    bool busy = false;
    bool wanted = false;
    std::optional<Request> pending;
    // Cuts the search in progress short at its next read: a request waits, or none is wanted.
    std::atomic<bool> superseded{false};
  };
  static void run(JobChannel<Answer>& channel, const std::shared_ptr<Slot>& slot, Request request,
                  const std::function<void(std::uint32_t)>& hook);
  void deliver(Answer& answer);

  std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
  bool m_expecting = false;
  BackgroundJob<Answer> m_job;
};
