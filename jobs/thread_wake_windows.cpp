#include "jobs/thread_wake.h"

// A queued call through the event loop: Windows has no counter a notifier can watch.
ThreadWake::ThreadWake(std::function<void()> onWake, QObject* parent) : QObject(parent), m_onWake(std::move(onWake)) {}

ThreadWake::~ThreadWake() = default;

void ThreadWake::wake() {
  QMetaObject::invokeMethod(
      this, [this] { m_onWake(); }, Qt::QueuedConnection);
}
