#include "player/precise_wait.h"

#include <cerrno>
#include <ctime>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The wait's last stretch is watched on the clock rather than slept: waking from a
// sleep takes some tens of microseconds, which every frame at the fastest speed would add.
constexpr std::chrono::microseconds kSpin{40};

}  // namespace

// The steady clock is CLOCK_MONOTONIC here, so its time points are the sleep's own.
bool WaitUntil(Clock::time_point deadline) {
  const Clock::time_point wake = deadline - kSpin;
  if (Clock::now() < wake) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
    const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // An absolute sleep interrupted by a signal goes on towards the same time; any
    // other answer ends the wait.
    int error = 0;
    while ((error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr)) == EINTR) {
    }
    if (error != 0) return false;
  }
  while (Clock::now() < deadline) {
  }
  return true;
}

PreciseTimers::PreciseTimers() {
#ifdef __linux__
  m_saved = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  if (m_saved > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
}

PreciseTimers::~PreciseTimers() {
#ifdef __linux__
  if (m_saved > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_saved), 0, 0, 0);
#endif
}
