/*
 * Builds main windows that a test can drive with no real waits and nobody at the screen, and takes
 * them down again. StartTestWindow installs handlers that fail the test on an unscripted request,
 * and WindowTest::SetUp then swaps in a pacer that reports each wait to the fixture. A recording
 * is opened the user's way: its path is queued as the file prompt's answer before the Load File
 * handler runs. The window goes only after the action log's hashing has ended.
 */
#include "tests/window_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "recording/file_system.h"
#include "tests/scripted_pacer.h"

std::unique_ptr<TForm1> StartTestWindow(PlayerState& state, Prompts& prompts, const std::string& startDir) {
  auto form = StartPlayerWindow(state, prompts, startDir);
  form->setFramePacer(std::make_unique<ScriptedPacer>());
  form->setFolderOpener([](const QUrl&) { ADD_FAILURE() << "file manager opened unexpectedly"; });
  // ADD_FAILURE records the failure without leaving the function, so the caller still gets an
  // answer, that of a cancelled dialog, and the test runs on instead of hanging in a modal loop.
  form->setDialogRunner([](QDialog&) {
    ADD_FAILURE() << "dialog shown with no answer scripted";
    return static_cast<int>(QDialog::Rejected);
  });
  return form;
}

void LetActionLogFinish(TForm1& form) {
  RunEventsUntil([&form] { return !form.actionRecorder().hashing(); });
}

TestPlayer::~TestPlayer() {
  if (form) LetActionLogFinish(*form);
}

void TestPlayer::open(const std::string& path) {
  prompts.files.push_back(path);
  form->BitBtn1Click();
}

void WindowTest::SetUp() {
  form = StartTestWindow(state, prompts, dir.path());
  // Both entries are stored before duringDelay runs, so at the first wait the hook gets 1 and
  // finds that wait at index 0.
  form->setFramePacer(std::make_unique<ScriptedPacer>([this](int ms) {
    delays.push_back(ms);
    shownAtDelay.push_back(ShownFrame());
    if (duringDelay) duringDelay(static_cast<int>(delays.size()));
  }));
}

void WindowTest::TearDown() {
  if (form) LetActionLogFinish(*form);
  // Members are destroyed in reverse order, so without this reset the vectors and the hook that
  // the pacer's callback uses would go before the window.
  form.reset();
}

std::string WindowTest::OpenRecordingFile(const RecordingSpec& spec, const std::string& name) {
  std::string path = dir.file(name);
  bool written = WriteRecording(path, spec);
#ifdef _WIN32
  // Windows refuses to rewrite the recording the player holds: one written again under
  // the same name goes, still under that name, into a folder of its own.
  for (int n = 2; !written && n < 10; ++n) {
    const std::string folder = dir.file("again " + std::to_string(n));
    // An existing folder is no error here, so "again 2" is tried at each call and the loop moves
    // on to "again 3" only when writing there fails.
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    path = folder + kPathSeparator + name;
    written = WriteRecording(path, spec);
  }
#endif
  EXPECT_TRUE(written) << path;
  prompts.files.push_back(path);
  form->BitBtn1Click();
  return path;
}

std::string WindowTest::PathApart(const std::string& name) const {
  // A new folder each time: the one before may hold the recording open now.
  for (int n = 1;; ++n) {
    const std::string folder = dir.file("apart " + std::to_string(n));
    // create_directory returns false for a folder that already exists, so the first call yields
    // "apart 1" and the next "apart 2". A real failure throws, which keeps the loop from running
    // forever.
    if (std::filesystem::create_directory(std::filesystem::u8path(folder))) return folder + kPathSeparator + name;
  }
}

std::string WindowTest::OpenRecordingFile(int frames, const std::string& name) {
  RecordingSpec spec;
  spec.frames = frames;
  return OpenRecordingFile(spec, name);
}

// toInt gives 0 for text that is not a number, so an empty label reads as frame 0.
int WindowTest::ShownFrame() const { return form->controls().Label1->text().toInt(); }

void ShownWindowTest::SetUp() {
  WindowTest::SetUp();
  form->show();
  form->activateWindow();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form->isActiveWindow());
}

void ShownWindowTest::Press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers) {
  focus->setFocus(Qt::OtherFocusReason);
  // A failed ASSERT leaves only Press, not the test that called it.
  ASSERT_TRUE(focus->hasFocus());
  QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key), modifiers);
}
