// The player on a medium that misbehaves: reads that do not return and flushes that
// fail, through a pass-through mount standing in for a failing card or a dead share.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "stall_mount.h"
#include "text_table.h"
#include "window_fixture.h"

namespace {

// A player started on the mount, its boxes answered here, its waits a script.
struct MountedPlayer {
  StallMount mount;
  PlayerState state;
  QueuedPrompts prompts;
  std::unique_ptr<TForm1> form;

  MountedPlayer() {
    if (!mount.unavailable().empty()) return;
    state.paths = PathsFromStartDir(mount.path());
    form = std::make_unique<TForm1>(state, prompts, SplashBytes());
    form->delay = [](int) {};
    form->openFolder = [](const QUrl&) { ADD_FAILURE() << "file manager opened unexpectedly"; };
  }
  // A recording of `frames` small frames on the mount, opened through Load File.
  std::string open(int frames, const std::string& name = "VIDEO01.DAT") {
    RecordingSpec spec;
    spec.frames = frames;
    spec.width = 160;
    spec.height = 120;
    EXPECT_TRUE(WriteRecording(mount.beneath(name), spec));
    prompts.files.push_back(mount.file(name));
    form->BitBtn1Click();
    return mount.file(name);
  }
};

#define SKIP_WITHOUT_MOUNT(player)                                   \
  if (!(player).mount.unavailable().empty()) {                        \
    GTEST_SKIP() << (player).mount.unavailable();                     \
  }

TEST(StalledMediumTest, ARecordFileThatFailsAtWriteBackIsToldOnce) {
  const std::string kCannotWrite = MainTexts().cannotWriteRecord.shown();
  struct Row {
    const char* description;
    bool failing;
    // Ends the recording, started and three frames in.
    std::function<void(MountedPlayer&)> end;
    std::vector<std::string> told;
  } rows[] = {
      {"Stop on a medium that takes the flush: nothing told", false,
       [](MountedPlayer& p) { p.form->BitBtn7Click(); }, {}},
      {"Stop on a medium that fails the flush", true, [](MountedPlayer& p) { p.form->BitBtn7Click(); },
       {kCannotWrite}},
      {"Load File of another recording ends the recording on a failing medium", true,
       [](MountedPlayer& p) { p.open(4, "OTHER.DAT"); }, {kCannotWrite}},
      {"the play loop reaching the end ends the recording on a failing medium", true,
       [](MountedPlayer& p) { p.form->BitBtn2Click(); }, {kCannotWrite}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    p.open(6);
    p.form->BitBtn7Click();
    ASSERT_TRUE(p.state.RecordingOn);
    for (int i = 0; i < 3; ++i) p.form->BitBtn5Click();
    p.mount.failFlushes(r.failing);
    r.end(p);
    EXPECT_EQ(p.prompts.errors, r.told);
    EXPECT_FALSE(p.state.RecordingOn);
    EXPECT_FALSE(p.state.record.isOpen());
    EXPECT_EQ(p.form->BitBtn7->text(), "Record");
    p.mount.failFlushes(false);
  }
}

// How long the window's thread took to do `action` and then run a call queued behind it.
std::chrono::milliseconds AnswerTime(const std::function<void()>& action) {
  const auto from = std::chrono::steady_clock::now();
  action();
  bool answered = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&answered] { answered = true; }, Qt::QueuedConnection);
  while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
}

// Runs the window's events until `done` holds, for at most two seconds.
bool RunEventsUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(StalledMediumTest, AHeaderScanInAReadThatDoesNotReturnFreezesNothing) {
  struct Row {
    const char* description;
    std::function<void(MountedPlayer&)> act;
    // Whether a scan of OTHER.DAT should follow.
    bool rescans;
  } rows[] = {
      {"Load File of another recording", [](MountedPlayer& p) { p.open(4, "OTHER.DAT"); }, true},
      {"another recording dropped on the window",
       [](MountedPlayer& p) {
         RecordingSpec spec;
         spec.frames = 4;
         ASSERT_TRUE(WriteRecording(p.mount.beneath("OTHER.DAT"), spec));
         QMimeData data;
         data.setUrls({QUrl::fromLocalFile(QString::fromStdString(p.mount.file("OTHER.DAT")))});
         const QPoint at(320, 240);
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(p.form.get(), &enter);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(p.form.get(), &drop);
         ASSERT_TRUE(drop.isAccepted());
         QCoreApplication::processEvents();
       },
       true},
      {"the window closed", [](MountedPlayer& p) { p.form->close(); }, false},
      {"the window destroyed", [](MountedPlayer& p) { p.form.reset(); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    // The scan's read of block 100 of 300 does not return; the window's own reads do.
    p.mount.holdReadsFrom(FrameBlockOffset(100), "VIDEO01.DAT");
    p.open(300);
    ASSERT_TRUE(p.mount.waitUntilHolding());
    ReleaseLater unstick(p.mount, 5);
    EXPECT_LT(AnswerTime([&] { r.act(p); }).count(), 500);
    if (!r.rescans) continue;
    EXPECT_EQ(p.form->Label5->text(), "4");
    EXPECT_TRUE(RunEventsUntil([&] { return !p.form->headerScanner().scanning(); }));
    EXPECT_EQ(p.form->TrackBar1->scanMarks().blockCount(), 4u);
    EXPECT_EQ(p.form->TrackBar1->scanMarks().stamps().size(), 4u);
  }
}

}  // namespace
