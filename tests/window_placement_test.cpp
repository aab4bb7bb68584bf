// Where the windows go: the main window wholly on its screen, its dialogs beside it and
// clear of the picture's middle. Run on the offscreen platform's own 800x600 screen and
// again on screens of 1024x768 and 1920x1080 (tests/CMakeLists.txt).

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <functional>

#include "player/export_dialog.h"
#include "player/go_to_time_dialog.h"
#include "player/report_dialog.h"
#include "player/window_placement.h"
#include "recording/prompts.h"
#include "tests/window_fixture.h"
#include "timesync/unit2.h"

namespace {

TEST(FittedOnScreen, KeepsTheWantedPlaceWhereTheFrameFitsAndMovesItInOtherwise) {
  const struct {
    const char* description;
    QPoint wanted;
    QSize frame;
    QRect available;
    QPoint expected;
  } cases[] = {
      {"fits where wanted", {248, 121}, {864, 600}, {0, 0, 1920, 1080}, {248, 121}},
      {"just fits at the right and bottom edges", {248, 121}, {776, 647}, {0, 0, 1024, 768}, {248, 121}},
      {"past the right edge: moved left just enough", {248, 121}, {864, 600}, {0, 0, 1024, 768}, {160, 121}},
      {"past the bottom edge: moved up just enough", {248, 121}, {864, 600}, {0, 0, 1280, 700}, {248, 100}},
      {"wider and taller than the screen: at its top-left", {248, 121}, {864, 600}, {0, 0, 800, 560}, {0, 0}},
      {"a panel along the top: below it", {248, 10}, {864, 600}, {0, 32, 1920, 1048}, {248, 32}},
      {"a second screen to the right", {2000, 121}, {864, 600}, {1920, 0, 1024, 768}, {2000, 121}},
      {"past a second screen's right edge", {2500, 121}, {864, 600}, {1920, 0, 1024, 768}, {2080, 121}},
      {"left of the screen: moved in from the left", {-50, 121}, {864, 600}, {0, 0, 1024, 768}, {0, 121}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(FittedOnScreen(c.wanted, c.frame, c.available), c.expected);
  }
}

TEST(BesideWindow, PutsTheDialogBesideTheWindowElseOverACornerClearOfThePicture) {
  const QRect big(0, 0, 1920, 1080), small(0, 0, 1024, 768);
  // The main window as it stands on each screen, and the middle of its picture.
  const QRect atPlace(248, 121, 864, 600), movedIn(160, 121, 864, 600);
  const QPoint middle = atPlace.topLeft() + QPoint(326, 270), middleMovedIn = movedIn.topLeft() + QPoint(326, 270);
  const struct {
    const char* description;
    QRect window;
    QSize dialog;
    QRect available;
    QPoint keepClear;
    QPoint expected;
  } cases[] = {
      {"room on the right", atPlace, {400, 200}, big, middle, {1120, 121}},
      {"no room on the right, room on the left", {1000, 121, 864, 600}, {400, 200}, big, {1326, 391}, {592, 121}},
      {"no room at either side, room below", {400, 0, 864, 600}, {800, 200}, {0, 0, 1600, 900}, {726, 270},
       {400, 608}},
      {"no room beside: over the lower right corner", movedIn, {400, 200}, small, middleMovedIn, {624, 521}},
      {"a wide one over the lower right corner, still below the picture's middle", movedIn, {600, 300}, small,
       middleMovedIn, {424, 421}},
      {"beside on the right, moved up to stay on the screen", {248, 500, 864, 260}, {400, 300}, {0, 0, 1920, 768},
       {574, 640}, {1120, 468}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QPoint at = BesideWindow(c.window, c.dialog, c.available, c.keepClear);
    EXPECT_EQ(at, c.expected);
    const QRect placed(at, c.dialog);
    EXPECT_TRUE(c.available.contains(placed)) << "on the screen";
    EXPECT_FALSE(placed.contains(c.keepClear)) << "clear of the picture's middle";
  }
}

// The window and its dialogs as the screen the test runs on has them.
class WindowPlacementTest : public ShownWindowTest {
 protected:
  QRect Available() const { return form->screen()->availableGeometry(); }
  QPoint PictureMiddle() const {
    const QWidget* picture = form->controls().Image1;
    return picture->mapToGlobal(picture->rect().center());
  }

  // What a shown dialog's frame must be: on the screen, off the picture's middle, and
  // where the screen has room beside the window, clear of the window altogether.
  void ExpectBeside(const QWidget& dialog, const char* which) {
    SCOPED_TRACE(which);
    ASSERT_TRUE(dialog.isVisible());
    const QRect frame = dialog.frameGeometry(), window = form->frameGeometry();
    EXPECT_TRUE(Available().contains(frame)) << "on the screen";
    EXPECT_FALSE(frame.contains(PictureMiddle())) << "clear of the picture's middle";
    const bool roomBeside = window.right() + frame.width() + 8 < Available().right() ||
                            window.left() - frame.width() - 8 > Available().left();
    if (roomBeside) {
      EXPECT_FALSE(frame.intersects(window)) << "beside the window, not over it";
    }
  }

  // Shows the modal dialog Other functions › `item` opens, checks it with `check`, and
  // closes it unanswered.
  void ChooseAndLook(QAction* item, const std::function<void(QDialog&)>& check) {
    bool shown = false;
    form->setDialogRunner([&](QDialog& dialog) {
      shown = true;
      dialog.show();
      check(dialog);
      dialog.reject();
      return dialog.result();
    });
    emit form->controls().N3->menu()->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(shown);
  }
};

TEST_F(WindowPlacementTest, TheWindowIsWhollyOnItsScreenAtItsPlaceWhereThatFits) {
  const QRect frame = form->frameGeometry();
  const QRect wanted(QPoint(248, 121), frame.size());
  if (Available().contains(wanted)) {
    EXPECT_EQ(frame.topLeft(), QPoint(248, 121));
  } else if (frame.width() <= Available().width() && frame.height() <= Available().height()) {
    EXPECT_TRUE(Available().contains(frame)) << "moved in wholly";
  } else {
    // The offscreen platform's 800x600 screen is narrower than the window.
    EXPECT_EQ(frame.left(), Available().left()) << "its left side, with Load File's column, on the screen";
    EXPECT_GE(frame.top(), Available().top());
  }
}

TEST_F(WindowPlacementTest, GoToTimeExportAndTheReportOpenBesideTheWindow) {
  OpenRecordingFile(SmallRecordingSpec(8));
  emit form->controls().N3->menu()->aboutToShow();
  form->controls().GoToTimeItem->trigger();
  ASSERT_NE(form->timeJump().dialog(), nullptr);
  ExpectBeside(*form->timeJump().dialog(), "Go to time");
  // Shown again after the window has moved, it goes beside the window where it is now.
  form->timeJump().dialog()->hide();
  form->move(Available().topLeft());
  form->controls().GoToTimeItem->trigger();
  ExpectBeside(*form->timeJump().dialog(), "Go to time, shown again");
  form->timeJump().dialog()->hide();

  ChooseAndLook(form->controls().exportVideoItem, [&](QDialog& d) {
    EXPECT_NE(dynamic_cast<ExportDialog*>(&d), nullptr);
    ExpectBeside(d, "Export video");
  });
  ChooseAndLook(form->controls().reportItem, [&](QDialog& d) {
    EXPECT_NE(dynamic_cast<ReportDialog*>(&d), nullptr);
    ExpectBeside(d, "Examination report");
  });
}

TEST_F(WindowPlacementTest, TheTimeSyncWindowOpensBesideTheWindow) {
  QueuedPrompts syncPrompts;
  TForm2 sync(QString::fromStdString(dir.path()), syncPrompts);
  // No drive list of this machine's: its worker would outlive the test program's end.
  sync.setVolumeGatherer([] { return std::vector<Volume>(); });
  form->placement().alsoBeside(sync);
  sync.N4Click();
  ExpectBeside(sync, "time sync");
  sync.hide();
}

}  // namespace
