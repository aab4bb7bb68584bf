#pragma once

#include "player/main_window_controls.h"

class QMainWindow;

// Builds the main window's controls in `window` at their places in the window design, in
// their fonts and colours, and its menus; the texts are FormCreate's.
MainWindowControls BuildMainWindowLayout(QMainWindow& window);
