#include "player/pumping_delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "player/precise_wait.h"

void PumpingDelay(int ms) {
  if (ms <= 0) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  const PreciseTimers precise;
  // Qt's timers count whole milliseconds and may fire up to one late, which at the
  // fastest speed (2 ms) would stretch every frame. So the wait blocks in the event
  // loop, woken by a timer, only while a whole millisecond is left; the last
  // fraction of a millisecond is waited precisely after one more pass over pending
  // messages.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (Clock::now() >= deadline) return;
    if (left.count() < 1) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      // A failed system timer leaves under a millisecond, watched on the clock instead.
      if (!WaitUntil(deadline)) {
        while (Clock::now() < deadline) {
        }
      }
      return;
    }
    wake.start(static_cast<int>(left.count()));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
