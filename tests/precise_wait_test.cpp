#include "player/precise_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

struct WaitCase {
  const char* what;
  microseconds fromNow;
};

class PreciseWaitTest : public ::testing::TestWithParam<WaitCase> {};

// Never early, whatever is left: past deadlines, ones inside the final watched stretch,
// and ones that need the system's timer first.
TEST_P(PreciseWaitTest, ReturnsOnlyOnceTheDeadlineHasPassed) {
  const WaitCase& c = GetParam();
  for (int round = 0; round < 5; ++round) {
    const Clock::time_point deadline = Clock::now() + c.fromNow;
    EXPECT_TRUE(WaitUntil(deadline)) << "round " << round;
    EXPECT_GE(Clock::now(), deadline) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Deadlines, PreciseWaitTest,
                         ::testing::Values(WaitCase{"already_past", microseconds(-1000)},
                                           WaitCase{"now", microseconds(0)},
                                           WaitCase{"within_the_spin", microseconds(10)},
                                           WaitCase{"under_a_millisecond", microseconds(300)},
                                           WaitCase{"one_millisecond", microseconds(1000)},
                                           WaitCase{"a_few_milliseconds", microseconds(4500)},
                                           WaitCase{"a_frame_at_slow_speed", microseconds(40000)}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.what; });

// Each thread has its timer: waits on several threads at once all end, none early.
TEST(PreciseWaitThreadsTest, WaitsOnSeveralThreadsAtOnceAllEnd) {
  std::atomic<int> onTime{0};
  std::thread threads[4];
  for (std::thread& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < 10; ++i) {
        const Clock::time_point deadline = Clock::now() + microseconds(1500);
        if (WaitUntil(deadline) && Clock::now() >= deadline) ++onTime;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(onTime.load(), 40);
}

#ifndef _WIN32
void Ignore(int) {}

// A signal that interrupts the sleep does not end the wait: it goes on to the same time.
TEST(PreciseWaitSignalTest, ASignalDuringTheSleepNeitherEndsNorFailsTheWait) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = Ignore;  // no SA_RESTART: the sleep returns EINTR
  sigaction(SIGUSR1, &action, &before);
  const pthread_t waiter = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::yield();
    }
  });
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(20);
  const bool waited = WaitUntil(deadline);
  const Clock::time_point end = Clock::now();
  done = true;
  interrupter.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_TRUE(waited);
  EXPECT_GE(end, deadline);
}
#endif

}  // namespace
