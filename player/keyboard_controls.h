#pragma once

class PictureZoom;
class QWidget;
struct MainWindowControls;
struct PlayerState;

enum class StepDirection { Back, Forward };

// True when a step in `direction` would leave the frame range of the loaded recording:
// back from frame 0, or forward from the last frame or past it.
bool StepReachesEnd(const PlayerState& state, StepDirection direction);

// The main window's keys: Space is the Play button, Left and Right the step buttons,
// Ctrl+O Load File, Ctrl+G "Go to time" and Ctrl+Q the window's close; + and - zoom the
// picture area in and out, 0 fits it again. The jump field keeps Space, Left, Right and
// the zoom keys, and the sliders keep Left and Right, while they have the focus. Held
// Left and Right stop repeating at the recording's ends. Each button with a key names it
// in its tooltip; the menu names Ctrl+G and Ctrl+Q beside their items. The keys belong
// to `window`, whose controls are `controls`; `state` tells where the recording ends.
void AddKeyboardControls(QWidget& window, const MainWindowControls& controls, const PlayerState& state,
                         PictureZoom& zoom);
