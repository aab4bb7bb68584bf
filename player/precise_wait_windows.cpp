#include "player/precise_wait.h"

#include <windows.h>
#include <timeapi.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

using Clock = std::chrono::steady_clock;

// One timer per thread, made on the thread's first wait: a high-resolution one where the
// system has them (Windows 10 1803 and later); else a plain one, which ends on the
// system's timer tick.
class ThreadTimer {
 public:
  ThreadTimer() {
    m_handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    m_highResolution = m_handle != nullptr;
    if (!m_handle) m_handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  ~ThreadTimer() {
    if (m_handle) CloseHandle(m_handle);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  HANDLE handle() const { return m_handle; }
  // How long before the deadline the sleep ends, the rest watched on the clock: a
  // high-resolution timer wakes up to some 0.8 ms late, a plain one a whole system tick
  // (15.6 ms unless the tick was shortened).
  Clock::duration spin() const {
    return m_highResolution ? Clock::duration(std::chrono::milliseconds(1))
                            : Clock::duration(std::chrono::milliseconds(16));
  }

 private:
  HANDLE m_handle = nullptr;
  bool m_highResolution = false;
};

ThreadTimer& TimerOfThisThread() {
  thread_local ThreadTimer timer;
  return timer;
}

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

bool WaitUntil(Clock::time_point deadline) {
  const ThreadTimer& timer = TimerOfThisThread();
  if (!timer.handle()) return false;
  const Clock::time_point start = Clock::now();
  if (deadline <= start) return true;
  // The clock watched is the performance counter itself, the steady clock's source.
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - start).count();
  const LONGLONG end = Counter() + (leftUs * frequency.QuadPart + 999999) / 1000000;
  const Clock::duration sleep = deadline - start - timer.spin();
  if (sleep > Clock::duration::zero()) {
    // Relative due times are negative, in 100-nanosecond units.
    LARGE_INTEGER due;
    due.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(sleep).count() / 100;
    if (!SetWaitableTimer(timer.handle(), &due, 0, nullptr, nullptr, FALSE)) return false;
    // The wait is bounded too: a timer that never fires ends it a second past its time.
    const auto boundMs = std::chrono::duration_cast<std::chrono::milliseconds>(sleep).count() + 1000;
    if (WaitForSingleObject(timer.handle(), static_cast<DWORD>(boundMs)) != WAIT_OBJECT_0) {
      CancelWaitableTimer(timer.handle());
      return false;
    }
  }
  while (Counter() < end) {
  }
  while (Clock::now() < deadline) {
  }
  return true;
}

// The system's timer tick at one millisecond while one lives, so Qt's timers and the
// event loop's waits end on time.
PreciseTimers::PreciseTimers() { m_saved = timeBeginPeriod(1) == TIMERR_NOERROR ? 1 : 0; }

PreciseTimers::~PreciseTimers() {
  if (m_saved) timeEndPeriod(1);
}
