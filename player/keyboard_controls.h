#pragma once

class TForm1;

// The main window's keys: Space is the Play button, Left and Right the step buttons,
// Ctrl+O Load File and Ctrl+Q the window's close. The jump field keeps Space, Left and
// Right, and the sliders keep Left and Right, while they have the focus. Each button
// with a key names it in its tooltip.
void AddKeyboardControls(TForm1& form);
