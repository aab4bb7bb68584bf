#pragma once

#include <benchmark/benchmark.h>

#include <string>

// The figures the benchmarks report, each against its target, printed as one table
// after the run.

// Reports `value` as the counter `name` of `state` and as a figure with the target
// "at most `limit``unit`".
void Report(benchmark::State& state, const std::string& name, double value, double limit, const std::string& unit);

// A figure printed beside the others for comparison, with no target to meet.
void ReportOnly(benchmark::State& state, const std::string& name, double value);

// Prints every figure reported with its target, as one table; 0 when every target was
// met, otherwise 1.
int PrintFigures();
