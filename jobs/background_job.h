#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "jobs/thread_wake.h"

// Work off the window's thread, one job at a time: a detached worker that owns what it
// reads, a stop flag, and its messages delivered on the thread that made the job, in the
// order posted, through the one wake-up of the platform. The window's thread never waits
// for a worker: letting a job go only tells it to stop, and it ends after whatever read
// it may be inside, delivering nothing more.

// What a job's worker and the window's thread share. The worker never touches the
// BackgroundJob, which may be gone before the worker ends.
template <class Message>
struct JobShared {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  // Guarded by the mutex: the wake, none once the job is let go; messages on their way;
  // whether the worker has returned.
  ThreadWake* wake = nullptr;
  std::vector<Message> inbox;
  bool ended = false;
};

// The worker's side of one job.
template <class Message>
class JobChannel {
 public:
  explicit JobChannel(std::shared_ptr<JobShared<Message>> shared) : m_shared(std::move(shared)) {}

  // True once the job has been let go: the worker ends as soon as it can.
  bool stopped() const { return m_shared->stop.load(); }
  // The stop flag itself, for code that looks at it between reads.
  const std::atomic<bool>& stopFlag() const { return m_shared->stop; }
  // Hands `message` to the window's thread; dropped once the job has been let go.
  void post(Message message) {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->wake == nullptr) return;
    m_shared->inbox.push_back(std::move(message));
    m_shared->wake->wake();
  }

 private:
  std::shared_ptr<JobShared<Message>> m_shared;
};

// How a job's worker thread comes and goes.
enum class JobWorker {
  // A thread of its own for each job, ending with it.
  PerJob,
  // A thread that has done its job waits for the next one, which then starts at once
  // instead of queueing as a new thread behind the machine's other work. A job started
  // while that thread is still busy (perhaps inside a read that does not return) gets a
  // thread of its own, so no job ever waits for another.
  KeptBetweenJobs,
};

// The thread kept between jobs, shared with every thread that may wait as it.
struct KeptWorker {
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by the mutex: the job handed to the waiting thread; whether a thread waits;
  // set once the jobs' owner is gone, when the waiting thread ends.
  std::function<void()> task;
  bool waiting = false;
  bool quit = false;
};

// A kept worker's thread: runs `task`, then waits for the next one unless another thread
// waits already or the owner is gone.
inline void RunKeptWorker(const std::shared_ptr<KeptWorker>& kept, std::function<void()> task) {
  for (;;) {
    task();
    task = nullptr;  // what the job held goes with it, not with the next wait
    std::unique_lock<std::mutex> lock(kept->mutex);
    if (kept->waiting || kept->quit) return;
    kept->waiting = true;
    kept->wake.wait(lock, [&kept] { return kept->quit || kept->task; });
    if (!kept->task) return;
    task = std::move(kept->task);
    kept->task = nullptr;
  }
}

// Runs one job at a time on a detached thread; its messages reach `deliver` on the thread
// that made this object (which needs that thread's event loop).
template <class Message>
class BackgroundJob {
 public:
  explicit BackgroundJob(std::function<void(Message&)> deliver, JobWorker worker = JobWorker::PerJob)
      : m_deliver(std::move(deliver)),
        m_wake(std::make_unique<ThreadWake>([this] { takeInbox(); })),
        m_kept(worker == JobWorker::KeptBetweenJobs ? std::make_shared<KeptWorker>() : nullptr) {}
  // Lets the job go, and a thread kept waiting end, without waiting for either.
  ~BackgroundJob() {
    cancel();
    if (m_kept) {
      std::lock_guard<std::mutex> lock(m_kept->mutex);
      m_kept->quit = true;
      m_kept->wake.notify_all();
    }
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Lets any job go and runs `work` on a thread of its own, or on the kept thread waiting
  // for a job; `work` owns what it holds, as the thread may outlive this object.
  void start(std::function<void(JobChannel<Message>&)> work) {
    cancel();
    auto shared = std::make_shared<JobShared<Message>>();
    shared->wake = m_wake.get();
    m_shared = shared;
    std::function<void()> task = [shared, work = std::move(work)] {
      JobChannel<Message> channel(shared);
      work(channel);
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->ended = true;
      if (shared->wake != nullptr) shared->wake->wake();
    };
    if (!m_kept) {
      std::thread(std::move(task)).detach();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_kept->mutex);
      if (m_kept->waiting && !m_kept->task) {
        m_kept->task = std::move(task);
        m_kept->waiting = false;
        m_kept->wake.notify_one();
        return;
      }
    }
    std::thread(RunKeptWorker, m_kept, std::move(task)).detach();
  }

  // Lets the job go: its stop flag is set, what it posted and was not yet delivered is
  // dropped, and nothing of it is delivered again. Never waits.
  void cancel() {
    if (!m_shared) return;
    m_shared->stop = true;
    {
      std::lock_guard<std::mutex> lock(m_shared->mutex);
      m_shared->wake = nullptr;
      m_shared->inbox.clear();
    }
    m_shared.reset();
  }

  // True from start until the worker has returned and all it posted was delivered, or
  // until the job is let go.
  bool running() const { return m_shared != nullptr; }

  // Delivers here and now what the worker has posted so far, without waiting for the
  // wake-up: for a caller that takes a result at once if there is one. Never waits for
  // the worker; the lock it takes is held by the worker only to post.
  void deliverNow() { takeInbox(); }

 private:
  // On the window's thread: hands each message over in order. A handler that starts or
  // cancels a job ends the delivery of the old one's messages.
  void takeInbox() {
    const std::shared_ptr<JobShared<Message>> shared = m_shared;
    if (!shared) return;
    std::vector<Message> taken;
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      taken.swap(shared->inbox);
      ended = shared->ended;
    }
    for (Message& message : taken) {
      m_deliver(message);
      if (m_shared != shared) return;
    }
    if (ended) m_shared.reset();
  }

  std::function<void(Message&)> m_deliver;
  std::unique_ptr<ThreadWake> m_wake;
  std::shared_ptr<JobShared<Message>> m_shared;
  // The thread kept between jobs; none for a thread per job.
  std::shared_ptr<KeptWorker> m_kept;
};
