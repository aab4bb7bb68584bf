// Runs the benchmarks the command line selects on Qt's offscreen platform and prints
// every figure with its target; exits 0 when every target was met, otherwise 1.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "bench/figures.h"

int main(int argc, char** argv) {
  // A 1920x1080 screen, as a common monitor is, for the full-screen figure; the window
  // itself keeps its fixed size on any screen. The platform's arguments are separated by
  // colons, so the file is named from the folder it is in, which is current only while
  // the platform reads it (a Windows path has a colon of its own).
  const QString screens = "vantrel-bench-screens-" + QString::number(QCoreApplication::applicationPid()) + ".json";
  const QString started = QDir::currentPath();
  QDir::setCurrent(QDir::tempPath());
  QFile config(screens);
  if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
    std::fprintf(stderr, "cannot write the screen configuration %s in %s\n", qPrintable(screens),
                 qPrintable(QDir::tempPath()));
    return 1;
  }
  config.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toUtf8());
  QApplication app(argc, argv);
  QFile::remove(screens);
  QDir::setCurrent(started);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return PrintFigures();
}
