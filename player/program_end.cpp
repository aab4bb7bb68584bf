#include "player/program_end.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "recording/file_system.h"

namespace {

// How long the end waits for record.tag's flush before it lets the system finish it.
constexpr std::chrono::milliseconds kFlushWait{300};

struct FlushWait {
  std::mutex mutex;
  std::condition_variable done;
  bool flushed = false;
};

}  // namespace

void EndProgram(PlayerState& state, int status) {
  if (state.record.isOpen()) {
    // On a thread of its own, so a flush that does not return holds nothing up.
    auto wait = std::make_shared<FlushWait>();
    std::thread([wait, fd = state.record.fd()] {
      FlushDescriptor(fd);
      std::lock_guard<std::mutex> lock(wait->mutex);
      wait->flushed = true;
      wait->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->done.wait_for(lock, kFlushWait, [&wait] { return wait->flushed; });
  }
  std::fflush(nullptr);
  std::_Exit(status);
}
