#include "tests/player_window.h"

#include <QCoreApplication>
#include <QFile>

QByteArray SplashBytes() {
  QFile f(VANTREL_SOURCE_DIR "/resources/splash.jpg");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TForm1> StartPlayerWindow(PlayerState& state, Prompts& prompts, const std::string& startDir) {
  state.paths = PathsFromStartDir(startDir);
  return std::make_unique<TForm1>(state, prompts, SplashBytes());
}

void WaitForScan(TForm1& form) {
  while (form.headerScanner().scanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
