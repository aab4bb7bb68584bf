#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>

#include "player/unit1.h"
#include "recording/player_state.h"
#include "recording/prompts.h"

// The splash picture the program shows at start, read from the source tree.
QByteArray SplashBytes();

// A main window as the program starts one: on `state`, given the paths of `startDir`,
// with its boxes answered by `prompts`.
std::unique_ptr<TForm1> StartPlayerWindow(PlayerState& state, Prompts& prompts, const std::string& startDir);

// Runs the window's events until its header scan has delivered its last stretch.
void WaitForScan(TForm1& form);

// Runs the window's events until `done` holds; false when it has not after ten seconds.
// Each round delivers what was posted, then blocks for the next message, with a timer
// that sends one every few milliseconds: on Windows, Qt's blocking wait may deliver
// posted events and then wait on for a message that never comes.
bool RunEventsUntil(const std::function<bool()>& done);
