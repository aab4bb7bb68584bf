#pragma once

class TForm1;

// Builds the main window's controls at their places in the window design, in their fonts
// and colours, and its menus; the texts are FormCreate's.
void BuildMainWindowLayout(TForm1& form);
