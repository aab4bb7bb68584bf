#include "tests/probe_process.h"

#include <gtest/gtest.h>

Probe::Probe(const std::string&, const std::string&, const std::string&) {
  ADD_FAILURE() << "the program is run as a process of its own as Linux runs one";
}

Probe::~Probe() = default;

bool Probe::waitForLine(const std::string&) { return false; }

void Probe::send(const std::string&) const {}

long Probe::millisecondsToEnd(bool& endedWell) {
  endedWell = false;
  return -1;
}
