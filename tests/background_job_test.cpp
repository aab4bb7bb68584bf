#include "jobs/background_job.h"

#include <QCoreApplication>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A gate a worker waits at until the test opens it, and a count of workers that ended.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  int ended = 0;

  void pass() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  void markEnded() {
    std::lock_guard<std::mutex> lock(mutex);
    ++ended;
    changed.notify_all();
  }
  void awaitWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting >= n; });
  }
  void awaitEnded(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return ended >= n; });
  }
};

template <class Done>
void RunEventsUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(BackgroundJobTest, DeliversEveryMessageInOrderOnTheThreadThatMadeIt) {
  std::vector<int> delivered;
  std::vector<std::thread::id> threads;
  BackgroundJob<int> job([&](int& m) {
    delivered.push_back(m);
    threads.push_back(std::this_thread::get_id());
  });
  job.start([](JobChannel<int>& channel) {
    for (int i = 1; i <= 500; ++i) channel.post(i);
  });
  EXPECT_TRUE(job.running());
  RunEventsUntil([&] { return !job.running(); });
  ASSERT_EQ(delivered.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(delivered[static_cast<std::size_t>(i)], i + 1);
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Letting go of a worker held inside its work (as a stalled read holds it) returns at
// once; the worker sees its stop flag, and nothing it posts afterwards arrives.
TEST(BackgroundJobTest, ACancelNeverWaitsAndDropsWhatTheWorkerPostsAfterIt) {
  Gate gate;
  std::vector<int> delivered;
  auto sawStop = std::make_shared<std::atomic<bool>>(false);
  BackgroundJob<int> job([&](int& m) { delivered.push_back(m); });
  job.start([&gate, sawStop](JobChannel<int>& channel) {
    channel.post(1);
    gate.pass();
    *sawStop = channel.stopped();
    channel.post(2);
    gate.markEnded();
  });
  gate.awaitWaiting(1);
  RunEventsUntil([&] { return !delivered.empty(); });
  job.cancel();
  EXPECT_FALSE(job.running());
  gate.release();
  gate.awaitEnded(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(*sawStop);
  EXPECT_EQ(delivered, std::vector<int>{1});
}

// A handler that starts the next job (a new recording opened from a delivered result)
// gets none of the old job's remaining messages, though they had already arrived.
TEST(BackgroundJobTest, StartingAnotherJobInAHandlerEndsTheOldJobsDelivery) {
  Gate gate;
  std::vector<int> delivered;
  BackgroundJob<int>* self = nullptr;
  BackgroundJob<int> job([&](int& m) {
    delivered.push_back(m);
    if (m == 1) self->start([](JobChannel<int>& channel) { channel.post(10); });
  });
  self = &job;
  job.start([&gate](JobChannel<int>& channel) {
    for (int i = 1; i <= 3; ++i) channel.post(i);
    gate.markEnded();
  });
  gate.awaitEnded(1);
  RunEventsUntil([&] { return !job.running(); });
  EXPECT_EQ(delivered, (std::vector<int>{1, 10}));
}

// The job may go before its worker ends (a window closed during a slow read): the worker
// keeps what it owns and posts into nothing.
TEST(BackgroundJobTest, AJobGoneBeforeItsWorkerEndsDeliversNothing) {
  Gate gate;
  int delivered = 0;
  auto sawStop = std::make_shared<std::atomic<bool>>(false);
  {
    BackgroundJob<std::vector<int>> job([&](std::vector<int>&) { ++delivered; });
    job.start([&gate, sawStop, owned = std::vector<int>(1000, 7)](JobChannel<std::vector<int>>& channel) {
      gate.pass();
      *sawStop = channel.stopped();
      channel.post(owned);
      gate.markEnded();
    });
    gate.awaitWaiting(1);
  }
  gate.release();
  gate.awaitEnded(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(*sawStop);
  EXPECT_EQ(delivered, 0);
}

// A kept worker runs the next job on the thread that ran the last one once that job is
// done; a job started while it is still held (as a stalled read holds it) starts at once
// on a thread of its own, and both deliver.
TEST(BackgroundJobTest, AKeptWorkerTakesTheNextJobButNeverMakesOneWaitForAnother) {
  // How many jobs the thread running each job had run, this one included: a thread
  // id may come again for a new thread, a count of the thread's own may not.
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<int> delivered;
  BackgroundJob<int> job([&](int& m) { delivered.push_back(m); }, JobWorker::KeptBetweenJobs);
  auto runAndPost = [&](int n) {
    return [&, n](JobChannel<int>& channel) {
      static thread_local int jobsOnThisThread = 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(++jobsOnThisThread);
      }
      channel.post(n);
    };
  };
  job.start(runAndPost(1));
  RunEventsUntil([&] { return !job.running(); });
  job.start(runAndPost(2));
  RunEventsUntil([&] { return !job.running(); });
  EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
  bool reused = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(ran.size(), 2u);
    reused = ran.back() > 1;
  }
  // The worker returns its job before it waits for the next: a start right after the
  // delivery may still find it busy, so the same thread is looked for over a few rounds.
  for (int i = 3; i < 40 && !reused; ++i) {
    job.start(runAndPost(i));
    RunEventsUntil([&] { return !job.running(); });
    std::lock_guard<std::mutex> lock(mutex);
    reused = ran.back() > 1;
  }
  EXPECT_TRUE(reused);

  Gate gate;
  job.start([&gate](JobChannel<int>& channel) {
    gate.pass();
    channel.post(100);
    gate.markEnded();
  });
  gate.awaitWaiting(1);
  // Held: the next job cannot be given to it, and runs all the same.
  delivered.clear();
  job.start(runAndPost(7));
  RunEventsUntil([&] { return !job.running(); });
  EXPECT_EQ(delivered, std::vector<int>{7});
  gate.release();
  gate.awaitEnded(1);
}

}  // namespace
