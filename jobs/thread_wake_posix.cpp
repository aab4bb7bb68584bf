/*
 * Wakes the owner's thread through an eventfd: wake() adds one to its counter, and a notifier on
 * the event loop reads it and runs the callback. Without an eventfd, wake() queues a Qt call
 * instead.
 */
#include "jobs/thread_wake.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// The waking thread writes to a counter the event loop watches.
ThreadWake::ThreadWake(std::function<void()> onWake, QObject* parent) : QObject(parent), m_onWake(std::move(onWake)) {
  m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_fd < 0) return;
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(m_fd), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    std::uint64_t count = 0;
    // One read takes the whole count and resets it to zero, so three wakes before it run the
    // callback once.
    while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    m_onWake();
  });
}

ThreadWake::~ThreadWake() {
  // The notifier must go before its descriptor is closed; QObject's own destructor would delete it
  // only afterwards.
  qDeleteAll(findChildren<QSocketNotifier*>());
  if (m_fd >= 0) ::close(m_fd);
}

void ThreadWake::wake() {
  if (m_fd < 0) {
    QMetaObject::invokeMethod(
        this, [this] { m_onWake(); }, Qt::QueuedConnection);
    return;
  }
  const std::uint64_t one = 1;
  while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}
