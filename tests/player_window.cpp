/*
 * Gives tests a main window built on a start folder, and runs Qt's event loop until a condition
 * holds, so that work reported through events can be waited for.
 */
#include "tests/player_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <chrono>

QByteArray SplashBytes() {
  QFile f(VANTREL_SOURCE_DIR "/resources/splash.jpg");
  // A picture that cannot be opened gives empty bytes and no error here.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TForm1> StartPlayerWindow(PlayerState& state, Prompts& prompts, const std::string& startDir) {
  state.paths = PathsFromStartDir(startDir);
  return std::make_unique<TForm1>(state, prompts, SplashBytes());
}

void WaitForScan(TForm1& form) {
  RunEventsUntil([&form] { return !form.headerScanner().scanning(); });
}

bool RunEventsUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QTimer tick;
  tick.start(5);
  for (;;) {
    QCoreApplication::sendPostedEvents();
    // Tested before the clock, so a condition met by the last events still counts after the ten
    // seconds.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
