/*
 * Collects the benchmarks' figures in one map shared by the whole process, then prints them and
 * derives the exit status from them.
 */
#include "bench/figures.h"

#include <cstdio>
#include <map>

namespace {

struct Figure {
  double value;
  std::string target;
  bool met;
};
// Keyed by name, so the table comes out sorted and a figure reported again replaces its earlier
// value.
std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}

}  // namespace

void Report(benchmark::State& state, const std::string& name, double value, double limit, const std::string& unit) {
  state.counters[name] = value;
  char target[64];
  std::snprintf(target, sizeof target, "at most %.2f%s", limit, unit.c_str());
  // A value equal to the limit meets it; a NaN compares false and counts as not met.
  Figures()[name] = {value, target, value <= limit};
}

void ReportOnly(benchmark::State& state, const std::string& name, double value) {
  state.counters[name] = value;
  Figures()[name] = {value, "reported", true};
}

int PrintFigures() {
  std::printf("\n%-44s %10s  %s\n", "figure", "value", "target");
  bool allMet = true;
  for (const auto& [name, f] : Figures()) {
    std::printf("%-44s %10.3f  %s%s\n", name.c_str(), f.value, f.target.c_str(), f.met ? "" : "  (NOT MET)");
    allMet = allMet && f.met;
  }
  return allMet ? 0 : 1;
}
