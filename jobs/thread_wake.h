#pragma once

#include <QObject>
#include <functional>

// Runs `onWake` on the thread that made this object, each time after some other thread
// called wake(); wakes that come together may run it once. The waking thread calls
// nothing of Qt's: Qt's own locks are invisible to the thread checker.
class ThreadWake : public QObject {
 public:
  ThreadWake(std::function<void()> onWake, QObject* parent = nullptr);
  ~ThreadWake() override;
  ThreadWake(const ThreadWake&) = delete;
  ThreadWake& operator=(const ThreadWake&) = delete;

  // Safe from any thread.
  void wake();

 private:
  std::function<void()> m_onWake;
  int m_fd = -1;
};
