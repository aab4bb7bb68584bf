// The picture area's zoom and pan as numbers: the step sequence and its limits, zoom
// about a point, drags kept inside the picture, and pictures of other sizes.

#include "picture/picture_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The area's width and height come first, then the picture's.
constexpr ViewSizes kVga{640, 480, 640, 480};
constexpr ViewSizes kQvga{640, 480, 320, 240};

// The regions come out of multiplications and divisions by powers of 1.25, so they are compared
// within a small tolerance and not exactly.
void ExpectRegion(const ViewRegion& got, const ViewRegion& want) {
  EXPECT_NEAR(got.left, want.left, 1e-9);
  EXPECT_NEAR(got.top, want.top, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

TEST(PictureViewTest, StepsReachEightTimesTheRecordedPixelsAndNoFurther) {
  struct Case {
    const char* description;
    ViewSizes sizes;
    int maxSteps;
    double largestZoom;
  };
  // The limit over fitted is 8 divided by the enlargement fitting already gives, and the steps are
  // the first power of 1.25 to reach it. At half size that is 8 / 2 = 4: six steps give 3.81, the
  // seventh would give 4.77 and is cut to 4. At 640x240 the height is doubled when fitted, so it
  // sets the limit although the width is not enlarged.
  const std::vector<Case> cases = {
      {"a picture of the area's size: 1.25^9 falls short of 8, the tenth step is cut to 8", kVga, 10, 8.0},
      {"half the area's size is fitted at 2x already: up to 4x over fitted", kQvga, 7, 4.0},
      {"twice the area's size is fitted at 0.5x: up to 16x over fitted", {640, 480, 1280, 960}, 13, 16.0},
      {"one side enlarged more when fitted: that side stops at 8x", {640, 480, 640, 240}, 7, 4.0},
      {"fitted at exactly 8x: no zoom left", {640, 480, 80, 60}, 0, 1.0},
      {"fitted beyond 8x: no zoom at all", {640, 480, 64, 48}, 0, 1.0},
      {"no picture yet", {640, 480, 0, 0}, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(MaxZoomSteps(c.sizes), c.maxSteps);
    EXPECT_DOUBLE_EQ(ZoomFactor(PictureView{c.maxSteps, 0.5, 0.5}, c.sizes), c.largestZoom);
    // Steps stored past the largest show the largest.
    EXPECT_DOUBLE_EQ(ZoomFactor(PictureView{c.maxSteps + 5, 0.5, 0.5}, c.sizes), c.largestZoom);
  }
}

TEST(PictureViewTest, EachStepIsOneQuarterLarger) {
  double expected = 1.0;
  // Stops before the tenth step, the first one cut short at this size; up to there each factor is
  // a plain power of 1.25.
  for (int steps = 0; steps < 10; ++steps, expected *= 1.25) {
    SCOPED_TRACE(steps);
    EXPECT_DOUBLE_EQ(ZoomFactor(PictureView{steps, 0.5, 0.5}, kVga), expected);
    EXPECT_EQ(IsFitted(PictureView{steps, 0.5, 0.5}, kVga), steps == 0);
  }
  // Steps below zero show the fitted picture.
  EXPECT_DOUBLE_EQ(ZoomFactor(PictureView{-3, 0.5, 0.5}, kVga), 1.0);
}

TEST(PictureViewTest, MagnificationAndBlocks) {
  struct Case {
    const char* description;
    ViewSizes sizes;
    int steps;
    double magnification;
    bool blocks;
  };
  // Magnification is the zoom times the smaller of the two fitted enlargements: a 1280x960 picture
  // one step in has 0.5 * 1.25 = 0.625. Blocks begin at exactly 2x, as the half-size picture shows
  // when fitted.
  const std::vector<Case> cases = {
      {"fitted at the area's size", kVga, 0, 1.0, false},
      {"three steps: just under 2x, still smooth", kVga, 3, 1.953125, false},
      {"four steps: over 2x, blocks", kVga, 4, 2.44140625, true},
      {"half size fitted: 2x, blocks", kQvga, 0, 2.0, true},
      {"half size, one step", kQvga, 1, 2.5, true},
      {"twice the size, one step: smaller than recorded", {640, 480, 1280, 960}, 1, 0.625, false},
      {"sides fitted unequally: the smaller enlargement counts", {640, 480, 640, 240}, 1, 1.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const PictureView view{c.steps, 0.5, 0.5};
    EXPECT_DOUBLE_EQ(Magnification(view, c.sizes), c.magnification);
    EXPECT_EQ(DrawsBlocks(view, c.sizes), c.blocks);
  }
}

TEST(PictureViewTest, ZoomAboutAPoint) {
  const PictureView fitted;
  // Two steps are 1.5625x, so 409.6 by 307.2 of the picture is in view, starting at (115.2, 86.4)
  // here and at (230.4, 172.8) for the corner.
  const PictureView twoInAtCentre = ZoomAbout(fitted, kVga, 2, 320, 240);
  const PictureView twoInAtCorner = ZoomAbout(fitted, kVga, 2, 640, 480);
  struct Case {
    const char* description;
    ViewSizes sizes;
    PictureView from;
    int steps;
    double x, y;
    ViewRegion region;
  };
  // The point is in the area's pixels, the region in the picture's. One step about (100, 60) shows
  // 640 / 1.25 = 512 across, starting at 100 - 100 / 1.25 = 20. On the half-size picture the same
  // point lies over (50, 30), so the left edge is 50 - 50 / 1.25 = 10. Stepping out from the
  // corner would start at 230.4, but 512 across leaves room for no more than 128.
  const std::vector<Case> cases = {
      {"one step in about the centre keeps the centre", kVga, fitted, 1, 320, 240, {64, 48, 512, 384}},
      {"the picture point under the pointer stays under it", kVga, fitted, 1, 100, 60, {20, 12, 512, 384}},
      {"about the top-left corner", kVga, fitted, 1, 0, 0, {0, 0, 512, 384}},
      {"about the bottom-right corner", kVga, fitted, 1, 640, 480, {128, 96, 512, 384}},
      {"three steps at once", kVga, fitted, 3, 320, 240, {156.16, 117.12, 327.68, 245.76}},
      {"the same point of a half-size picture", kQvga, fitted, 1, 100, 60, {10, 6, 256, 192}},
      {"one step out keeps the point under the pointer", kVga, twoInAtCentre, -1, 0, 0, {115.2, 86.4, 512, 384}},
      {"one step out near the edge is pulled back inside", kVga, twoInAtCorner, -1, 0, 0, {128, 96, 512, 384}},
      {"out past fitted stays fitted", kVga, twoInAtCentre, -5, 10, 10, {0, 0, 640, 480}},
      {"in past 8x stays at 8x", kVga, fitted, 15, 320, 240, {280, 210, 80, 60}},
      {"a picture fitted beyond 8x does not zoom", {640, 480, 64, 48}, fitted, 1, 320, 240, {0, 0, 64, 48}},
      {"a picture twice the area's size zooms to 16x over fitted",
       {640, 480, 1280, 960},
       fitted,
       13,
       320,
       240,
       {600, 450, 80, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ExpectRegion(VisibleRegion(ZoomAbout(c.from, c.sizes, c.steps, c.x, c.y), c.sizes), c.region);
  }
}

TEST(PictureViewTest, ZoomingBackToFittedForgetsThePlace) {
  const PictureView in = ZoomAbout(PictureView{}, kVga, 2, 30, 40);
  // A different point from the one zoomed in about, so a centre merely worked back would not land
  // on the middle; the exact comparisons below ask for 0.5 itself.
  const PictureView out = ZoomAbout(in, kVga, -2, 600, 400);
  EXPECT_EQ(out.steps, 0);
  EXPECT_EQ(out.centreX, 0.5);
  EXPECT_EQ(out.centreY, 0.5);
  // Stored steps past a small picture's largest count from what it shows.
  const PictureView stored{12, 0.5, 0.5};
  // This picture shows at most 7 steps, so one out from the stored 12 gives 6, and 1.25^6 is
  // 3.814697265625; counting down from 12 to 11 would still show 4x.
  EXPECT_DOUBLE_EQ(ZoomFactor(ZoomAbout(stored, kQvga, -1, 320, 240), kQvga), 3.814697265625);
}

TEST(PictureViewTest, DragsMoveThePictureAndStayInside) {
  // The starting region is 512 by 384 at (64, 48).
  const PictureView oneIn = ZoomAbout(PictureView{}, kVga, 1, 320, 240);
  struct Case {
    const char* description;
    PictureView from;
    double dx, dy;
    ViewRegion region;
  };
  // Drags are in the area's pixels and are divided by the magnification: 32 to the right is 32 /
  // 1.25 = 25.6 of the picture, and 64 - 25.6 = 38.4. The far limits are what the region leaves
  // over, 640 - 512 = 128 and 480 - 384 = 96.
  const std::vector<Case> cases = {
      {"dragging right and down brings the left and the top into view", oneIn, 32, 20, {38.4, 32, 512, 384}},
      {"dragging left and up the other way", oneIn, -32, -20, {89.6, 64, 512, 384}},
      {"a long drag stops at the top-left edge", oneIn, 1000, 1000, {0, 0, 512, 384}},
      {"a long drag stops at the bottom-right edge", oneIn, -1000, -1000, {128, 96, 512, 384}},
      {"fitted does not move", PictureView{}, 50, 50, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ExpectRegion(VisibleRegion(PanBy(c.from, kVga, c.dx, c.dy), kVga), c.region);
  }
  // A drag keeps the steps the user chose, even past what this picture shows.
  EXPECT_EQ(PanBy(PictureView{12, 0.5, 0.5}, kQvga, 5, 5).steps, 12);
}

TEST(PictureViewTest, AnotherPictureSizeKeepsTheSamePartInView) {
  struct Case {
    const char* description;
    PictureView view;
    ViewSizes before;
    ViewRegion regionBefore;
    ViewSizes after;
    ViewRegion regionAfter;
  };
  const PictureView zoomedAtPoint = ZoomAbout(PictureView{}, kVga, 2, 100, 60);
  const double w2 = 640 / 1.5625, h2 = 480 / 1.5625;
  // The point (100, 60) stays in its place, which puts the corner at (36, 21.6).
  const double left2 = 100 - 100 / 1.5625, top2 = 60 - 60 / 1.5625;
  // The view keeps its centre as fractions of the picture, so it carries over to another size. For
  // (0.1, 0.9) at full size the centre is (64, 432), and an 80 by 60 region starts at (24, 402).
  // At half size the centre is (32, 216), which would start at (-8, 186) and run over two edges,
  // so it is moved to (0, 180).
  const std::vector<Case> cases = {
      {"full size to half size: the same fractions of the picture",
       zoomedAtPoint,
       kVga,
       {left2, top2, w2, h2},
       kQvga,
       {left2 / 2, top2 / 2, w2 / 2, h2 / 2}},
      {"half size back to full size",
       zoomedAtPoint,
       kQvga,
       {left2 / 2, top2 / 2, w2 / 2, h2 / 2},
       kVga,
       {left2, top2, w2, h2}},
      {"8x on a full-size picture is 4x over fitted on a half-size one, kept inside",
       PictureView{10, 0.1, 0.9},
       kVga,
       {24, 402, 80, 60},
       kQvga,
       {0, 180, 80, 60}},
      {"and the next full-size picture shows 8x again",
       PictureView{10, 0.1, 0.9},
       kQvga,
       {0, 180, 80, 60},
       kVga,
       {24, 402, 80, 60}},
  };
  // The same view value is shown at both sizes. Keeping the region inside happens when it is
  // worked out and leaves the stored centre as it was, which is why the full-size picture gets its
  // old place back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ExpectRegion(VisibleRegion(c.view, c.before), c.regionBefore);
    ExpectRegion(VisibleRegion(c.view, c.after), c.regionAfter);
  }
}

}  // namespace
