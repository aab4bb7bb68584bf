/*
 * Asks isatty whether descriptor 2, standard error, is a terminal.
 */
#include "salvage/terminal.h"

#include <unistd.h>

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }
