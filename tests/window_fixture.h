#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "player/unit1.h"
#include "recording/player_state.h"
#include "tests/fake_frame_view.h"
#include "tests/player_window.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

// Lets a record.tag still being hashed for the action log finish, so its worker is done
// with the libraries before the test program's end tears them down.
void LetActionLogFinish(TForm1& form);

// A main window for a test (StartPlayerWindow's), whose waits are over at once and whose
// file manager and unscripted dialogs fail the test when they are opened.
std::unique_ptr<TForm1> StartTestWindow(PlayerState& state, Prompts& prompts, const std::string& startDir);

// One player for a test, started in `startDir`: its own state, its boxes answered from
// queues, and a test window.
struct TestPlayer {
  PlayerState state;
  QueuedPrompts prompts;
  std::unique_ptr<TForm1> form;

  explicit TestPlayer(const std::string& startDir) : form(StartTestWindow(state, prompts, startDir)) {}
  ~TestPlayer();
  TestPlayer(const TestPlayer&) = delete;
  TestPlayer& operator=(const TestPlayer&) = delete;
  // Opens `path` through Load File.
  void open(const std::string& path);
};

// A main window started in a temporary start directory, with its boxes answered by
// the test and its waits replaced by a script.
class WindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  PlayerState state;
  QueuedPrompts prompts;
  std::unique_ptr<TForm1> form;
  // Every wait the play loop asks for, in order, and the frame number on screen at each.
  std::vector<int> delays;
  std::vector<int> shownAtDelay;
  // Runs at each wait, with its number counted from 1: what the user does meanwhile.
  std::function<void(int)> duringDelay;

  void SetUp() override;
  void TearDown() override;

  // Writes a recording into the start directory and opens it through Load File.
  std::string OpenRecordingFile(const RecordingSpec& spec, const std::string& name = "VIDEO01.DAT");
  std::string OpenRecordingFile(int frames, const std::string& name = "VIDEO01.DAT");
  // The path of a recording named `name` in a folder of its own, new at each call, in
  // the start directory: written there it leaves alone the INDEX.CFG beside the
  // recording open, which Windows lets no one rewrite while the player holds it.
  std::string PathApart(const std::string& name) const;

  // The frame number shown, as a number.
  int ShownFrame() const;
  std::vector<std::string> Errors() const { return prompts.errors; }
};

// The same window shown and active, so keys and the pointer reach it as on a desktop.
class ShownWindowTest : public WindowTest {
 protected:
  void SetUp() override;

  // Puts the focus on `focus` and presses `key` on the window, as the platform would.
  void Press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};
