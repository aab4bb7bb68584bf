/*
 * Drives the whole player window through the WindowTest fixture, calling its button handlers
 * directly and reading the result back from labels, pictures, sliders and the shared state. File
 * choices are queued in prompts.files before BitBtn1Click, and error messages are collected
 * through prompts rather than read off a dialog. Recordings are generated from a RecordingSpec or
 * a plain frame count, so the expected texts and pixels follow from the test's own numbers.
 * Several tests are sequences in which a later step relies on what the earlier ones left on the
 * form.
 */
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <filesystem>

#include "recording/frame_loader.h"
#include "picture/picture_stretch.h"
#include "texts/text_table.h"
#include "tests/window_fixture.h"

namespace {

// Nothing is opened first, so these are the values the form has right after it is built. The last
// check also needs the capture folder to exist on disk by then, before anything has been captured.
TEST_F(WindowTest, StartsWithTheDesignTextsAndTitle) {
  EXPECT_EQ(form->windowTitle(), "Vantrel Player");
  EXPECT_EQ(form->controls().Label1->text(), "-------");
  EXPECT_EQ(form->controls().Label2->text(), "----/--/--");
  EXPECT_EQ(form->controls().Label3->text(), "--:--:--");
  EXPECT_EQ(form->controls().Label4->text(), "- - - - - - - ");
  EXPECT_EQ(form->controls().Label5->text(), "0");
  EXPECT_EQ(form->controls().BitBtn1->text(), "Load File");
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
  EXPECT_EQ(form->controls().BitBtn3->text(), "Capture");
  EXPECT_EQ(form->controls().BitBtn6->text(), "Open directory");
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_EQ(form->controls().BitBtn4->text(), "1<");
  EXPECT_EQ(form->controls().BitBtn5->text(), ">1");
  EXPECT_EQ(form->controls().Label6->text(), "Last frame");
  EXPECT_EQ(form->controls().Label7->text(), "Total frame");
  EXPECT_EQ(form->controls().Label8->text(), "File information");
  EXPECT_EQ(form->controls().Label9->text(), "GoTo");
  EXPECT_EQ(form->controls().MaskEdit1->text(), "0000000");
  EXPECT_EQ(form->controls().N1->text(), "About");
  EXPECT_EQ(form->controls().N3->text(), "Other functions");
  EXPECT_EQ(form->controls().N4->text(), "Sync time");
  EXPECT_EQ(form->controls().N5->text(), "Version:V2.8 (2010/04/02)");
  EXPECT_TRUE(form->controls().N6->isVisible());
  EXPECT_FALSE(form->controls().N7->isVisible());
  EXPECT_EQ(state.PlaybackSpeed, 15);
  EXPECT_FALSE(state.CaptureNoticeShown);
  EXPECT_TRUE(std::filesystem::is_directory(state.paths.CaptureDir));
}

TEST_F(WindowTest, EveryControlSitsAtItsDesignPlace) {
  struct Case {
    const char* name;
    QWidget* widget;
    // In the coordinates of the widget's own parent, as QWidget::geometry() gives them. Label9's
    // (8, 24) is therefore no window position, and moving a panel leaves the expected values of
    // its children as they are.
    QRect geometry;
  } cases[] = {
      {"Panel1", form->controls().Panel1, {2, 2, 653, 494}},       {"Image1", form->controls().Image1, {4, 4, 640, 480}},
      {"Image2", form->controls().Image2, {16, 16, 640, 480}},     {"TrackBar1", form->controls().TrackBar1, {0, 512, 657, 25}},
      {"BitBtn1", form->controls().BitBtn1, {672, 8, 169, 42}},    {"BitBtn6", form->controls().BitBtn6, {672, 60, 169, 42}},
      {"BitBtn2", form->controls().BitBtn2, {672, 115, 169, 42}},  {"BitBtn4", form->controls().BitBtn4, {672, 170, 73, 33}},
      {"BitBtn5", form->controls().BitBtn5, {768, 170, 73, 33}},   {"TrackBar2", form->controls().TrackBar2, {672, 214, 169, 20}},
      {"BitBtn3", form->controls().BitBtn3, {672, 242, 81, 38}},   {"BitBtn7", form->controls().BitBtn7, {768, 242, 73, 38}},
      {"Panel3", form->controls().Panel3, {672, 288, 185, 121}},   {"Label9", form->controls().Label9, {8, 24, 81, 16}},
      {"MaskEdit1", form->controls().MaskEdit1, {96, 16, 81, 28}}, {"Label6", form->controls().Label6, {8, 64, 81, 16}},
      {"Label4", form->controls().Label4, {96, 56, 81, 25}},       {"Label7", form->controls().Label7, {8, 96, 81, 16}},
      {"Label5", form->controls().Label5, {96, 88, 82, 25}},       {"Label8", form->controls().Label8, {672, 416, 177, 16}},
      {"Panel2", form->controls().Panel2, {672, 440, 185, 105}},   {"Label1", form->controls().Label1, {16, 8, 161, 29}},
      {"Label2", form->controls().Label2, {16, 40, 161, 32}},      {"Label3", form->controls().Label3, {8, 64, 161, 25}},
  };
  for (const auto& c : cases) {
    // Names the widget in a failure, since the loop reports the same source line for each of them.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->geometry(), c.geometry);
  }
  EXPECT_EQ(form->centralWidget()->size(), QSize(860, 561));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // fixed size
  // The offscreen platform's screen is 800 pixels wide, narrower than the window: it
  // stands at the screen's left edge at the design's height. Where the screen holds it
  // whole at (248, 121), it is there (window_placement_test's larger screens).
  EXPECT_EQ(form->pos(), QPoint(0, 121));
  // isVisibleTo() asks whether the widget would show if the form did, so the answer does not hang
  // on the form being on screen.
  EXPECT_FALSE(form->controls().Image2->isVisibleTo(form.get()));
  EXPECT_EQ(form->controls().TrackBar1->maximum(), 20);
  EXPECT_EQ(form->controls().TrackBar2->value(), 5);
}

TEST_F(WindowTest, SplashIsDrawnIntoThePictureArea) {
  const Picture& shown = form->controls().Image1->picture();
  // The sizes are asserted rather than expected: the index below, 10 * 640 + 10 = 6410, would read
  // past the end of an empty or smaller picture.
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  const std::uint32_t field = shown.pixels[10 * 640 + 10];
  // Bounds, not exact values: at row 10, column 10 the byte in bits 16 to 23 has to be low and the
  // lowest byte clearly higher, so small changes of shade still pass.
  EXPECT_LT((field >> 16) & 0xFF, 40u);
  EXPECT_GT(field & 0xFF, 60u);
  EXPECT_EQ(form->controls().Image2->picture().pixels, shown.pixels);
}

// Frames count from 0, so 11 of them give "10" as the last frame and "11" as the total. The
// slider's maximum is 5, fewer positions than there are frames, so a slider value must not be
// taken for a frame number.
TEST_F(WindowTest, OpeningShowsFrameZeroCountsSliderAndPicture) {
  const std::string path = OpenRecordingFile(11);
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_EQ(form->controls().Label1->text(), "0");
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
  EXPECT_EQ(form->controls().Label3->text(), "15:30:12");
  EXPECT_EQ(form->controls().Label4->text(), "10");
  EXPECT_EQ(form->controls().Label5->text(), "11");
  EXPECT_EQ(form->controls().TrackBar1->maximum(), 5);
  EXPECT_EQ(form->controls().TrackBar1->value(), 0);

  // JPEG loses detail, so the shown pixels cannot be compared with the drawing they came from.
  // Encoding the same test picture again and decoding it here gives the same losses, which allows
  // an exact comparison.
  Picture expected;
  const auto frame0 = EncodeTestPicture(0, 640, 480, 85, 12);
  ASSERT_TRUE(DecodeJpeg(frame0.data(), frame0.size(), expected));
  EXPECT_EQ(form->controls().Image1->picture().pixels, expected.pixels);
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(WindowTest, SmallPicturesAreStretchedToTheWholeArea) {
  RecordingSpec spec;
  spec.frames = 2;
  spec.width = 320;
  spec.height = 240;
  OpenRecordingFile(spec);
  // Image2 keeps the picture at its decoded size while Image1 holds the stretched one.
  EXPECT_EQ(form->controls().Image2->picture().width, 320);
  const Picture& shown = form->controls().Image1->picture();
  ASSERT_EQ(shown.width, 640);
  // Both sides double, so the target pixel (2, 2), index 1282, has to equal the source pixel (1,
  // 1), index 321.
  EXPECT_EQ(shown.pixels[2 * 640 + 2], form->controls().Image2->picture().pixels[1 * 320 + 1]);
}

// One form goes through all the steps in order: the frame reached after the cancelled dialog is
// the one still expected after the tiny file, and the error list grows to the end.
TEST_F(WindowTest, OpeningVariantsThroughTheWindow) {
  OpenRecordingFile(4);
  // Cancel: the recording stays loaded and playable.
  prompts.files.push_back("");
  form->BitBtn1Click();
  EXPECT_EQ(state.fileState, FileState::Loaded);
  form->BitBtn5Click();
  EXPECT_EQ(ShownFrame(), 1);

  // A recording shorter than a block, with no INDEX.CFG beside it.
  std::filesystem::remove(dir.file("INDEX.CFG"));
  // No whole frame, only 1000 bytes of one. With writeIndex off no new index is written, which is
  // why the one left by the first recording had to be removed: it would otherwise still lie beside
  // this file.
  RecordingSpec tiny;
  tiny.frames = 0;
  tiny.partialBytes = 1000;
  tiny.writeIndex = false;
  OpenRecordingFile(tiny, "TINY.DAT");
  EXPECT_EQ(form->controls().Label5->text(), "0");
  EXPECT_EQ(form->controls().Label4->text(), "----");
  EXPECT_EQ(form->controls().TrackBar1->maximum(), 0);
  EXPECT_EQ(ShownFrame(), 1);  // nothing to show: the previous texts stay
  EXPECT_TRUE(prompts.errors.empty());

  // A file that cannot be opened.
  prompts.files.push_back(dir.file("nothing-here.dat"));
  form->BitBtn1Click();
  EXPECT_EQ(state.fileState, FileState::FileError);
  EXPECT_EQ(Errors(), std::vector<std::string>{"file error!"});
  // With the state at FileError a step reports the error again instead of moving. Errors() holds
  // the messages so far, hence the same text twice.
  form->BitBtn5Click();
  EXPECT_EQ(Errors(), (std::vector<std::string>{"file error!", "file error!"}));
}

// Frame 0 is already on show when recording starts and is not written; the single step to frame 1
// is. One block in the file thus proves both that the earlier frame stayed out and that the second
// recording's first frame did too.
TEST_F(WindowTest, OpeningASecondRecordingEndsTheRecordingFirst) {
  OpenRecordingFile(4);
  form->BitBtn7Click();
  ASSERT_EQ(form->controls().BitBtn7->text(), "Stop");
  form->BitBtn5Click();
  OpenRecordingFile(6, "SECOND.DAT");
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_FALSE(state.RecordingOn);
  // Only the frame loaded while recording: frame 0 of the new one came after the end.
  EXPECT_EQ(FileSize(state.paths.RecordPath), kFrameBlockSize);
  EXPECT_EQ(form->controls().Label5->text(), "6");
}

TEST_F(WindowTest, AnUndecodablePictureKeepsThePreviousOne) {
  RecordingSpec spec;
  spec.frames = 3;
  spec.damaged[1] = FrameDamage::NotJpeg;
  OpenRecordingFile(spec);
  // A copy, not a reference, so the comparison after the failed load is with the old pixels and
  // not with the picture itself.
  const auto before = form->controls().Image1->picture().pixels;
  // Loaded through LoadFrame rather than a button, to see the result code. The frame number still
  // moves on to 1 although the picture stays.
  EXPECT_EQ(LoadFrame(state, form->core(), 1), LoadResult::BadFrame);
  EXPECT_EQ(form->controls().Image1->picture().pixels, before);
  EXPECT_EQ(form->controls().Label1->text(), "1");
  // Only a .jpg or .jpeg name selects the JPEG decoder.
  const auto good = EncodeTestPicture(2, 64, 48, 85, 0);
  // The same good bytes go in both times, so only the name can make the difference; the upper-case
  // one shows that case does not matter.
  EXPECT_FALSE(form->drawPicture(dir.file("tmp.bmp"), good.data(), good.size()));
  EXPECT_TRUE(form->drawPicture(dir.file("TMP.JPEG"), good.data(), good.size()));
}

TEST_F(WindowTest, SliderSelectionIsKeptInSixteenBitsAndDrawn) {
  form->setSliderMaximum(20);
  // 0x10005 is 65541; its low sixteen bits are 5.
  form->setSliderSelectionEnd(0x10005);
  EXPECT_EQ(form->controls().TrackBar1->selectionEnd(), 5);

  // Both ends lie within the maximum of 20 set above, and nothing else changes between the two
  // grabs, so a difference in the images can only come from drawing the selection.
  form->setSliderSelectionEnd(0);
  const QImage without = form->controls().TrackBar1->grab().toImage();
  form->setSliderSelectionEnd(15);
  const QImage with = form->controls().TrackBar1->grab().toImage();
  EXPECT_NE(without, with);
}

TEST_F(WindowTest, ACaptureFolderThatCannotBeMadeStillStarts) {
  // Declared before the player, so the folder is removed only after the player that uses it is
  // gone.
  TempDir other;
  WriteFileBytes(other.file("capture"), {1, 2, 3});  // a plain file where the folder goes
  const TestPlayer player(other.path());
  EXPECT_EQ(player.form->windowTitle(), "Vantrel Player");
  EXPECT_TRUE(player.prompts.errors.empty());
}

}  // namespace
