#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class PreciseTimers;

// The waits of playback: each calls back once its time has passed, from the window's
// event loop, which runs every other handler meanwhile. Tests put in their own.
class FramePacer {
 public:
  virtual ~FramePacer() = default;
  // Calls `due` once `ms` milliseconds have passed from now; a wait asked for before and
  // not yet due is dropped.
  virtual void wait(int ms, std::function<void()> due) = 0;
  // Drops the wait asked for; its `due` is never called.
  virtual void cancel() = 0;
};

// The real waits, on the steady clock: the event loop is woken by a timer while a whole
// millisecond is left, and the last fraction of a millisecond is waited precisely, so a
// 2 ms wait is not stretched by a timer that counts whole milliseconds and may fire one late.
// A wait that ends while a modal box is up is due once the box is closed.
class PrecisePacer : public QObject, public FramePacer {
 public:
  PrecisePacer();
  ~PrecisePacer() override;

  void wait(int ms, std::function<void()> due) override;
  void cancel() override;

 private:
  void onTimer();
  // Wakes the event loop when the whole milliseconds left have passed.
  void armTimer();
  // Calls the wait's handler, or keeps it until the open boxes are closed.
  void callDue();

  QTimer m_timer;
  std::chrono::steady_clock::time_point m_deadline;
  std::function<void()> m_due;
  // Held while a wait is asked for: the thread's timer slack at its least.
  std::unique_ptr<PreciseTimers> m_precise;
};
