#include "export/direct_writes.h"

// A descriptor opened without FILE_FLAG_NO_BUFFERING keeps the cache for its whole life.
bool WriteStraightToDisk(int, bool on) { return !on; }
