#pragma once

// True when standard error is a terminal a line can be rewritten on.
bool StandardErrorIsTerminal();
