#include "bench/figures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <map>

namespace {

struct Figure {
  double value;
  std::string target;
  bool met;
};
std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}

}  // namespace

void Report(benchmark::State& state, const std::string& name, double value, double limit, const std::string& unit) {
  state.counters[name] = value;
  char target[64];
  std::snprintf(target, sizeof target, "at most %.2f%s", limit, unit.c_str());
  Figures()[name] = {value, target, value <= limit};
}

void ReportOnly(benchmark::State& state, const std::string& name, double value) {
  state.counters[name] = value;
  Figures()[name] = {value, "reported", true};
}

int RunBenchmarksAndReport(int argc, char** argv) {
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
  std::printf("\n%-38s %10s  %s\n", "figure", "value", "target");
  bool allMet = true;
  for (const auto& [name, f] : Figures()) {
    std::printf("%-38s %10.3f  %s%s\n", name.c_str(), f.value, f.target.c_str(), f.met ? "" : "  (NOT MET)");
    allMet = allMet && f.met;
  }
  return allMet ? 0 : 1;
}
