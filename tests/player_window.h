#pragma once

#include <QByteArray>
#include <memory>
#include <string>

#include "recording/player_state.h"
#include "recording/prompts.h"
#include "player/unit1.h"

// The splash picture the program shows at start, read from the source tree.
QByteArray SplashBytes();

// A main window as the program starts one: on `state`, given the paths of `startDir`,
// with its boxes answered by `prompts`.
std::unique_ptr<TForm1> StartPlayerWindow(PlayerState& state, Prompts& prompts, const std::string& startDir);

// Runs the window's events until its header scan has delivered its last stretch.
void WaitForScan(TForm1& form);
