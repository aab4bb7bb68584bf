/*
 * Asks _isatty about descriptor 2; any nonzero answer means a character device.
 */
#include "salvage/terminal.h"

#include <io.h>

bool StandardErrorIsTerminal() { return ::_isatty(2) != 0; }
