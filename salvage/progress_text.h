#pragma once

#include <string>

#include "salvage/recovery.h"

// One line of a recovery's progress, as both faces show it: bytes read of the whole,
// frames found, the rate, and the time left at that rate.
std::string ProgressText(const RecoveryProgress& progress, double secondsSoFar);
