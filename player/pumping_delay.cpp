#include "pumping_delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void PumpingDelay(int ms) {
  if (ms <= 0) return;
  const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  // The timer wakes the blocking wait at the deadline; it is restarted with what is
  // left after every wake, so an early wake-up cannot turn into an endless block.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!deadline.hasExpired()) {
    const qint64 leftNs = deadline.remainingTimeNSecs();
    wake.start(static_cast<int>((leftNs + 999999) / 1000000));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
