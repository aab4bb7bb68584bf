#include "player/pumping_delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// The wait's last stretch is watched on the clock rather than slept: waking from a
// sleep takes some tens of microseconds, which every frame at the fastest speed would add.
constexpr qint64 kSpinNs = 40000;

// While it lives, the calling thread's sleeps and event-loop waits end as close to their
// time as the system can, instead of up to the default 50 microseconds late; the
// thread's slack is restored afterwards.
class TightTimerSlack {
 public:
  TightTimerSlack() {
#ifdef __linux__
    m_old = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (m_old > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
  }
  ~TightTimerSlack() {
#ifdef __linux__
    if (m_old > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_old), 0, 0, 0);
#endif
  }
  TightTimerSlack(const TightTimerSlack&) = delete;
  TightTimerSlack& operator=(const TightTimerSlack&) = delete;

 private:
  long m_old = 0;
};

qint64 MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sleeps until `deadlineNs` on the monotonic clock less the spin margin, then watches the
// clock until the deadline itself.
void SleepUntil(qint64 deadlineNs) {
  const qint64 wakeNs = deadlineNs - kSpinNs;
  if (MonotonicNs() < wakeNs) {
    timespec at{static_cast<time_t>(wakeNs / 1000000000), static_cast<long>(wakeNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
  }
  while (MonotonicNs() < deadlineNs) {
  }
}

}  // namespace

void PumpingDelay(int ms) {
  if (ms <= 0) return;
  const qint64 deadlineNs = MonotonicNs() + static_cast<qint64>(ms) * 1000000;
  const TightTimerSlack slack;
  // Qt's timers count whole milliseconds and may fire up to one late, which at the
  // fastest speed (2 ms) would stretch every frame. So the wait blocks in the event
  // loop, woken by a timer, only while a whole millisecond is left; the last
  // fraction of a millisecond is slept after one more pass over pending messages,
  // and only its final few tens of microseconds are spent watching the clock.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  for (;;) {
    const qint64 leftNs = deadlineNs - MonotonicNs();
    if (leftNs <= 0) return;
    if (leftNs < 1000000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      SleepUntil(deadlineNs);
      return;
    }
    wake.start(static_cast<int>(leftNs / 1000000));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
