// Zoom and pan of the picture area on the shown window: the wheel, the keys, drags and
// double-clicks, what the area then shows pixel by pixel, and what stays as it was.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

#include "picture/jpeg_decoder.h"
#include "player/picture_zoom.h"
#include "recording/recording_format.h"
#include "texts/text_table.h"
#include "tests/window_fixture.h"

namespace {

// The tests turn the wheel, press keys, drag and double-click on the picture area of a real shown
// window, then check what it holds and paints against an expectation worked out separately here.
// PartAfterWheel gives the part of the picture that should be in view, and ShowsNearestPixels
// compares the held pixels with that part of a frame decoded straight from the recording file.
// PaintedAsHeld then ties the held pixels to those on screen. The expected part holds only for a
// zoom that starts from fitted, so tests open a recording before they turn the wheel.
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 480;

// Where a part of a picture in view begins and how much of it shows, in its pixels.
struct Part {
  // Measured from the picture's top-left corner and usually fractional, since a view can begin and
  // end inside a recorded pixel.
  double left, top, width, height;
};

// The part in view after `notches` wheel steps in from fitted at the area point (x, y):
// the picture point under the pointer stays under it, each step 1.25 times larger.
Part PartAfterWheel(int pictureWidth, int pictureHeight, int notches, double x, double y) {
  // Four steps on a 640 x 480 picture give 1.25^4 = 2.4414, so 262.144 x 196.608 of its pixels
  // stay in view.
  const double zoom = std::pow(1.25, notches);
  const double width = pictureWidth / zoom, height = pictureHeight / zoom;
  const double pointX = x * pictureWidth / kAreaWidth, pointY = y * pictureHeight / kAreaHeight;
  // The pointer's share of the area is also its share of the part. With four steps at x = 401,
  // left is 401 - 401 * 262.144 / 640 = 236.75. For a point inside the area the part cannot leave
  // the picture, so no clamping is needed here.
  return {pointX - x * width / kAreaWidth, pointY - y * height / kAreaHeight, width, height};
}

// The source index nearest an area pixel's centre at `at`: both neighbours where the
// centre lies exactly on the border between them.
std::pair<int, int> NearestIndexes(double at, int limit) {
  const auto clampIndex = [limit](double v) { return std::clamp(static_cast<int>(std::floor(v)), 0, limit - 1); };
  // The small shift either way absorbs rounding: 7.3 gives {7, 7}, while 7.0 gives {6, 7} and
  // either one is accepted. Clamping keeps a centre at the picture's edge on a real row or column.
  return {clampIndex(at - 1e-7), clampIndex(at + 1e-7)};
}

// True when every area pixel of `shown` is the pixel of `source` under its centre, for
// `part` of `source` spread over the whole area: each recorded pixel a block, none blended.
::testing::AssertionResult ShowsNearestPixels(const Picture& shown, const Picture& source, const Part& part) {
  // The area holds a picture of its own size whatever the source's size, and the indexing below
  // relies on that.
  if (shown.width != kAreaWidth || shown.height != kAreaHeight) {
    return ::testing::AssertionFailure() << "shown is " << shown.width << "x" << shown.height;
  }
  for (int y = 0; y < kAreaHeight; ++y) {
    // The half added to y takes the centre of the area pixel, not its upper edge; without it the
    // blocks would be expected half an area pixel off.
    const auto rows = NearestIndexes(part.top + (y + 0.5) * part.height / kAreaHeight, source.height);
    for (int x = 0; x < kAreaWidth; ++x) {
      const auto columns = NearestIndexes(part.left + (x + 0.5) * part.width / kAreaWidth, source.width);
      const std::uint32_t got = shown.pixels[static_cast<std::size_t>(y * kAreaWidth + x)];
      bool found = false;
      // Away from a border the pairs hold equal indexes and all four tries read the same source
      // pixel. On a border each neighbour counts, but a blend of them matches only if it happens
      // to equal one.
      for (const int r : {rows.first, rows.second}) {
        for (const int c : {columns.first, columns.second}) {
          found = found || got == source.pixels[static_cast<std::size_t>(r * source.width + c)];
        }
      }
      if (!found) {
        return ::testing::AssertionFailure() << "area pixel (" << x << ", " << y << ") is " << got
                                             << ", not source pixel (" << columns.first << ", " << rows.first << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class PictureZoomTest : public ShownWindowTest {
 protected:
  // `notches` turns of the wheel over the picture area at (x, y), forward when positive.
  void Wheel(double x, double y, int notches) {
    // One event is sent for each notch, because a single event with a larger delta would test a
    // different path. Qt counts 120 for one notch of an ordinary wheel. sendEvent returns after
    // the event is handled, so callers can check the view at once.
    for (int i = 0; i < std::abs(notches); ++i) {
      const QPointF at(x, y);
      QWheelEvent event(at, form->controls().Image1->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(form->controls().Image1, &event);
    }
  }

  // The picture of block `index` of the recording at `path`, as the decoder gives it.
  static Picture DecodedBlock(const std::string& path, std::uint32_t index) {
    const auto bytes = ReadFileBytes(path);
    const std::uint8_t* block = bytes.data() + FrameBlockOffset(index);
    const FrameHeader header = ParseFrameHeader(block);
    Picture p;
    // EXPECT is used because ASSERT cannot return from a function that gives a value. After a
    // failed decode the test goes on with whatever the picture then holds.
    EXPECT_TRUE(DecodeJpeg(block + kFrameHeaderSize, header.jpegLength, p));
    return p;
  }

  // The picture bytes of block `index`.
  static std::vector<std::uint8_t> BlockPicture(const std::string& path, std::uint32_t index) {
    const auto bytes = ReadFileBytes(path);
    const std::uint8_t* block = bytes.data() + FrameBlockOffset(index);
    const FrameHeader header = ParseFrameHeader(block);
    // The two pointers form a range that is copied into the result, so it outlives the local file
    // bytes.
    return {block + kFrameHeaderSize, block + kFrameHeaderSize + header.jpegLength};
  }

  // grab() renders the child widgets too, so a visible zoom label is part of this image. The fixed
  // format makes two grabs comparable and gives each pixel a full alpha byte.
  QImage AreaOnScreen() { return form->controls().Image1->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // True when the area paints exactly the pixels it holds, but where the zoom label covers them.
  ::testing::AssertionResult PaintedAsHeld() {
    const QImage painted = AreaOnScreen();
    const Picture& held = form->controls().Image1->picture();
    // A hidden label gives an empty rectangle, which contains no point, so then the whole area is
    // compared.
    const QRect label = ZoomLabel()->isVisible() ? ZoomLabel()->geometry() : QRect();
    for (int y = 0; y < kAreaHeight; ++y) {
      for (int x = 0; x < kAreaWidth; ++x) {
        if (label.contains(x, y)) continue;
        const QRgb want = held.pixels[static_cast<std::size_t>(y * kAreaWidth + x)];
        // All 32 bits are compared, so the held pixels must carry 0xFF in the alpha byte as well
        // as the right colour.
        if (painted.pixel(x, y) != want) {
          return ::testing::AssertionFailure() << "painted (" << x << ", " << y << ") differs from the held pixel";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  QLabel* ZoomLabel() { return form->pictureZoom().label(); }
  bool Fitted() { return IsFitted(form->controls().Image1->view(), form->controls().Image1->viewSizes()); }
};

TEST_F(PictureZoomTest, WheelShowsTheNearestRecordedPixelsOfThePartUnderThePointer) {
  struct Case {
    const char* description;
    int width, height;
    int notches;
    double x, y;
    const char* label;
  };
  // The label counts area pixels per recorded pixel, not steps from fitted. A 320-wide picture
  // already fills the area at 200 %, so one step gives 250 % and two give 312.5, shown as 313. At
  // full size three steps reach only 1.95x and the fourth 2.44x.
  const std::vector<Case> cases = {
      {"a half-size picture, one step: 2.5 area pixels a recorded pixel", 320, 240, 1, 101, 61, "250 %"},
      {"a half-size picture, two steps at the bottom-right corner", 320, 240, 2, 639, 479, "313 %"},
      {"a full-size picture, four steps: the first over 2x", 640, 480, 4, 401, 99, "244 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    RecordingSpec spec;
    spec.frames = 3;
    spec.width = c.width;
    spec.height = c.height;
    const std::string path = OpenRecordingFile(spec);
    // PartAfterWheel starts from fitted, so a zoom left over from the case before would make its
    // result meaningless.
    ASSERT_TRUE(Fitted());
    Wheel(c.x, c.y, c.notches);
    EXPECT_TRUE(ShowsNearestPixels(form->controls().Image1->picture(), DecodedBlock(path, 0),
                                   PartAfterWheel(c.width, c.height, c.notches, c.x, c.y)));
    EXPECT_TRUE(PaintedAsHeld());
    EXPECT_TRUE(ZoomLabel()->isVisible());
    EXPECT_EQ(ZoomLabel()->text(), c.label);
    EXPECT_EQ(form->controls().Image1->cursor().shape(), Qt::OpenHandCursor);
  }
}

TEST_F(PictureZoomTest, StepsSeeksAndPlaybackKeepTheView) {
  const std::string path = OpenRecordingFile(12);
  const QSize windowSize = form->size();
  Wheel(401, 99, 4);
  const Part part = PartAfterWheel(640, 480, 4, 401, 99);
  const PictureView zoomed = form->controls().Image1->view();
  const QString description = ZoomLabel()->accessibleDescription();
  // Columns and rows are counted from 1 and include those only partly in view. The part spans
  // 236.75 to 498.89 across and 58.45 to 255.06 down, which gives 237–499 and 59–256.
  EXPECT_EQ(description, "Zoomed in to 244 %: pixel columns 237–499 and rows 59–256 of the 640 × 480 picture");

  struct Move {
    const char* description;
    std::function<void()> act;
    int frame;
  };
  // The moves run in order on one window, each from the frame the last one left. The slider covers
  // two frames a position, so position 3 is frame 6.
  const std::vector<Move> moves = {
      {"a step forward", [&] { form->BitBtn5Click(); }, 1},
      {"a step back", [&] { form->BitBtn4Click(); }, 0},
      {"the position slider", [&] { form->controls().TrackBar1->setValue(3); }, 6},
      {"the jump field", [&] { form->controls().MaskEdit1->setText("0000009"); }, 9},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.description);
    m.act();
    ASSERT_EQ(ShownFrame(), m.frame);
    // The view must be exactly the same, not merely close: a move to another frame may not
    // recompute it.
    EXPECT_EQ(form->controls().Image1->view().steps, zoomed.steps);
    EXPECT_EQ(form->controls().Image1->view().centreX, zoomed.centreX);
    EXPECT_EQ(form->controls().Image1->view().centreY, zoomed.centreY);
    EXPECT_TRUE(
        ShowsNearestPixels(form->controls().Image1->picture(), DecodedBlock(path, static_cast<std::uint32_t>(m.frame)), part));
    EXPECT_EQ(ZoomLabel()->text(), "244 %");
    EXPECT_EQ(ZoomLabel()->accessibleDescription(), description);
  }

  // Playback from frame 9: each frame shows the same part.
  int checked = 0;
  duringDelay = [&](int n) {
    if (n == 1) return;  // the wait before the first frame
    ++checked;
    EXPECT_TRUE(
        ShowsNearestPixels(form->controls().Image1->picture(), DecodedBlock(path, static_cast<std::uint32_t>(ShownFrame())), part))
        << "at frame " << ShownFrame();
  };
  form->BitBtn2Click();
  // Playback goes on after frame 9, so of the 12 frames it shows 10 and 11, with one checked wait
  // after each. The count proves that the checks in the callback ran.
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(form->controls().Image1->view().steps, zoomed.steps);
  EXPECT_TRUE(ZoomLabel()->isVisible());
  EXPECT_EQ(form->size(), windowSize);
}

TEST_F(PictureZoomTest, APictureOfAnotherSizeKeepsTheSamePartInView) {
  // Frames 0 and 2 full size, frame 1 half size.
  RecordingSpec spec;
  spec.frames = 3;
  const std::string path = dir.file("MIXED.DAT");
  ASSERT_TRUE(WriteRecording(path, spec));
  auto bytes = ReadFileBytes(path);
  const auto small = EncodeTestPicture(1, 320, 240, 85, 12);
  const FrameBlock block = MakeFrameBlock(TestFrameHeader(spec, 1, static_cast<std::uint32_t>(small.size())), small);
  // Blocks have a fixed size, so the smaller picture's block goes exactly over the old one and
  // frame 2 stays at its offset.
  std::copy(block.begin(), block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(FrameBlockOffset(1)));
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  prompts.files.push_back(path);
  form->BitBtn1Click();

  Wheel(401, 99, 4);
  const Part full = PartAfterWheel(640, 480, 4, 401, 99);
  // The view keeps the same fraction of the picture, so on the half-size frame each measure
  // halves: 262.144 columns become 131.072. Those spread over 640 area pixels give the 488 %
  // below.
  const Part half{full.left / 2, full.top / 2, full.width / 2, full.height / 2};
  form->BitBtn5Click();
  EXPECT_TRUE(ShowsNearestPixels(form->controls().Image1->picture(), DecodedBlock(path, 1), half));
  EXPECT_EQ(ZoomLabel()->text(), "488 %");
  EXPECT_EQ(ZoomLabel()->accessibleDescription(),
            "Zoomed in to 488 %: pixel columns 119–250 and rows 30–128 of the 320 × 240 picture");
  form->BitBtn5Click();
  EXPECT_TRUE(ShowsNearestPixels(form->controls().Image1->picture(), DecodedBlock(path, 2), full));
  EXPECT_EQ(ZoomLabel()->text(), "244 %");
}

TEST_F(PictureZoomTest, DoubleClickAndZeroGoBackToFittedPixelForPixel) {
  struct Case {
    const char* description;
    std::function<void()> fit;
  };
  const std::vector<Case> cases = {
      {"double-click", [&] { QTest::mouseDClick(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60)); }},
      {"the 0 key", [&] { Press(form->controls().BitBtn2, Qt::Key_0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    OpenRecordingFile(3);
    // Stepping on first means the way back to fitted has to redraw the current frame, not the one
    // shown at opening.
    form->BitBtn5Click();
    const std::vector<std::uint32_t> fittedPixels = form->controls().Image1->picture().pixels;
    const QImage fittedScreen = AreaOnScreen();
    Wheel(200, 300, 2);
    // The drag adds a pan to the zoom, so going back has to undo both.
    QTest::mousePress(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(form->controls().Image1, QPoint(340, 230));
    QTest::mouseRelease(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(340, 230));
    ASSERT_FALSE(Fitted());
    // Without this the equality checks after the fit could pass on a view that had never changed.
    ASSERT_NE(form->controls().Image1->picture().pixels, fittedPixels);

    c.fit();
    EXPECT_TRUE(Fitted());
    EXPECT_EQ(form->controls().Image1->picture().pixels, fittedPixels);
    EXPECT_EQ(AreaOnScreen(), fittedScreen);
    EXPECT_FALSE(ZoomLabel()->isVisible());
    // Qt sets this attribute when a widget gets a cursor of its own, so it must be cleared, not
    // just left with an arrow shape.
    EXPECT_FALSE(form->controls().Image1->testAttribute(Qt::WA_SetCursor));
  }
}

TEST_F(PictureZoomTest, PlusMinusAndZeroWorkButNotInTheJumpField) {
  OpenRecordingFile(3);
  struct Focus {
    const char* name;
    QWidget* widget;
  };
  const std::vector<Focus> focuses = {
      {"Play button", form->controls().BitBtn2},
      {"position slider", form->controls().TrackBar1},
      {"speed slider", form->controls().TrackBar2},
      {"jump field", form->controls().MaskEdit1},
  };
  // The same picture stays open throughout, so one reading of the sizes serves each focus.
  const ViewSizes sizes = form->controls().Image1->viewSizes();
  for (const Focus& f : focuses) {
    SCOPED_TRACE(f.name);
    const bool field = f.widget == form->controls().MaskEdit1;
    const QString fieldText = form->controls().MaskEdit1->text();
    Press(f.widget, Qt::Key_Plus);
    Press(f.widget, Qt::Key_Plus, Qt::KeypadModifier);
    if (field) {
      // Both plus presses went to the field, so the view is still fitted and there is nothing to
      // undo before going on.
      EXPECT_TRUE(Fitted());
      EXPECT_EQ(form->controls().MaskEdit1->text(), fieldText);
      continue;
    }
    // Two steps about the centre.
    const ViewRegion twoIn = VisibleRegion(form->controls().Image1->view(), sizes);
    // 640 / 1.5625 = 409.6 columns are in view, and centring them leaves (640 - 409.6) / 2 = 115.2
    // on the left. The height is 307.2, which leaves 86.4 above.
    EXPECT_NEAR(twoIn.width, 409.6, 1e-9);
    EXPECT_NEAR(twoIn.left, 115.2, 1e-9);
    EXPECT_NEAR(twoIn.top, 86.4, 1e-9);
    Press(f.widget, Qt::Key_Minus);
    EXPECT_NEAR(VisibleRegion(form->controls().Image1->view(), sizes).width, 512, 1e-9);
    // This also returns the view to fitted for the next widget, whose numbers assume that start.
    Press(f.widget, Qt::Key_0);
    EXPECT_TRUE(Fitted());
  }
  // Zoomed, the jump field keeps 0 and - as well.
  Press(form->controls().BitBtn2, Qt::Key_Plus);
  Press(form->controls().MaskEdit1, Qt::Key_0);
  Press(form->controls().MaskEdit1, Qt::Key_Minus);
  EXPECT_EQ(form->controls().Image1->view().steps, 1);
}

TEST_F(PictureZoomTest, DragMovesTheViewWithAHandCursor) {
  OpenRecordingFile(3);
  QTest::mousePress(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_FALSE(form->controls().Image1->testAttribute(Qt::WA_SetCursor)) << "fitted: no hand";
  QTest::mouseRelease(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));

  Wheel(320, 240, 1);
  EXPECT_EQ(form->controls().Image1->cursor().shape(), Qt::OpenHandCursor);
  QTest::mousePress(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(form->controls().Image1->cursor().shape(), Qt::ClosedHandCursor);
  QTest::mouseMove(form->controls().Image1, QPoint(332, 220));
  const ViewRegion moved = VisibleRegion(form->controls().Image1->view(), form->controls().Image1->viewSizes());
  // One step about the centre shows 512 x 384 from (64, 48), so an area pixel is 0.8 of a recorded
  // one. Dragging 32 right and 20 down moves the view the other way: 64 - 25.6 = 38.4 and 48 - 16
  // = 32.
  EXPECT_NEAR(moved.left, 38.4, 1e-9);
  EXPECT_NEAR(moved.top, 32, 1e-9);
  // Far past the edge: the view stops there.
  QTest::mouseMove(form->controls().Image1, QPoint(639, 479));
  const ViewRegion edge = VisibleRegion(form->controls().Image1->view(), form->controls().Image1->viewSizes());
  // The drag asks for about 271 columns and 223 rows, far more than the 64 and 48 available, so
  // the view is held at exactly zero.
  EXPECT_EQ(edge.left, 0);
  EXPECT_EQ(edge.top, 0);
  QTest::mouseRelease(form->controls().Image1, Qt::LeftButton, Qt::NoModifier, QPoint(639, 479));
  EXPECT_EQ(form->controls().Image1->cursor().shape(), Qt::OpenHandCursor);
  EXPECT_TRUE(PaintedAsHeld());
}

TEST_F(PictureZoomTest, CaptureAndTheTemporaryPictureStayTheBlocksBytes) {
  const std::string path = OpenRecordingFile(5);
  Wheel(100, 100, 6);
  form->BitBtn5Click();
  form->BitBtn5Click();
  form->BitBtn3Click();
  // Opening shows frame 0 and the two steps lead to frame 2. Both files must equal its recorded
  // bytes, so neither may be encoded anew from the zoomed area.
  const auto picture = BlockPicture(path, 2);
  EXPECT_EQ(ReadFileBytes(state.paths.CaptureDir + "100402_153014_1.jpg"), picture);
  EXPECT_EQ(ReadFileBytes(state.paths.TempPicturePath), picture);
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(PictureZoomTest, ANewOpeningGoesBackToFittedACancelledOneDoesNot) {
  OpenRecordingFile(3);
  Wheel(320, 240, 3);
  // An empty path is how the file prompt reports a cancelled choice; the view and its label must
  // survive it.
  prompts.files.push_back("");
  form->BitBtn1Click();
  EXPECT_FALSE(Fitted());
  EXPECT_TRUE(ZoomLabel()->isVisible());

  OpenRecordingFile(4, "OTHER.DAT");
  EXPECT_TRUE(Fitted());
  EXPECT_FALSE(ZoomLabel()->isVisible());
  EXPECT_TRUE(PaintedAsHeld());
}

TEST_F(PictureZoomTest, TheLabelSitsInTheLowerRightCornerAndFittedShowsNothingExtra) {
  OpenRecordingFile(3);
  EXPECT_FALSE(ZoomLabel()->isVisible());
  Wheel(320, 240, 10);
  // 1.25^10 would be 9.31, so the tenth step is cut to 8x.
  EXPECT_EQ(ZoomLabel()->text(), "800 %");
  const QRect label = ZoomLabel()->geometry();
  // QRect::right() is the last column inside the rectangle, so 635 leaves four free columns up to
  // the area's last one, 639.
  EXPECT_EQ(label.right(), 640 - 1 - 4);
  EXPECT_EQ(label.bottom(), 480 - 1 - 4);
  EXPECT_LT(label.width(), 100);
  EXPECT_LT(label.height(), 30);
  // One more step does nothing past 8x; the wheel back goes down the same steps.
  Wheel(320, 240, 1);
  EXPECT_EQ(ZoomLabel()->text(), "800 %");
  Wheel(320, 240, -1);
  // Nine steps give 1.25^9 = 7.45. Had the step past the limit been counted, one turn back would
  // still read 800 % and the nine turns below would not reach fitted.
  EXPECT_EQ(ZoomLabel()->text(), "745 %");
  Wheel(320, 240, -9);
  EXPECT_TRUE(Fitted());
  EXPECT_FALSE(ZoomLabel()->isVisible());
}

TEST(ZoomTextsTest, BothColumnsHoldTheSamePlaceholders) {
  const ZoomTextTable& t = ZoomTexts();
  for (const TextRow* row : {&t.level, &t.shown}) {
    SCOPED_TRACE(row->english);
    for (int n = 1; n <= 7; ++n) {
      const std::string marker = "%" + std::to_string(n);
      // A placeholder must be in both languages or in neither, so numbers a row does not use pass
      // too. Order and repeats are not compared, since a translation may arrange them differently.
      EXPECT_EQ(std::string(row->chinese).find(marker) != std::string::npos,
                std::string(row->english).find(marker) != std::string::npos)
          << marker;
    }
  }
}

}  // namespace
