#include "pumping_delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <thread>

void PumpingDelay(int ms) {
  if (ms <= 0) return;
  const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  // Qt's timers count whole milliseconds and may fire up to one late, which at the
  // fastest speed (2 ms) would stretch every frame. So the wait blocks in the event
  // loop, woken by a timer, only while a whole millisecond is left; the last
  // fraction of a millisecond is slept after one more pass over pending messages.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  for (;;) {
    const qint64 leftNs = deadline.remainingTimeNSecs();
    if (leftNs <= 0) return;
    if (leftNs < 1000000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      const qint64 tail = deadline.remainingTimeNSecs();
      if (tail > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(tail));
      return;
    }
    wake.start(static_cast<int>(leftNs / 1000000));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
