#pragma once

#include <X11/Xlib.h>
#include <string>

// The title of a top-level window: its _NET_WM_NAME, else its WM_NAME, else empty.
std::string WindowTitle(Display* display, Window window);
