/*
 * Releases a mount's held requests from a background thread, after a timeout or as soon as the
 * destructor wakes it, and then joins.
 */
#include "tests/stall_mount.h"

#include <chrono>

ReleaseLater::ReleaseLater(StallMount& mount, int seconds) {
  m_thread = std::thread([this, &mount, seconds] {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_gone.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_going; });
    mount.release();
  });
}

ReleaseLater::~ReleaseLater() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_going = true;
  }
  m_gone.notify_one();
  m_thread.join();
}
