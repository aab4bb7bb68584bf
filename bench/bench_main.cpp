#include "bench/figures.h"

int main(int argc, char** argv) { return RunBenchmarksAndReport(argc, argv); }
