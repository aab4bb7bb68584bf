#pragma once

// Zoom and pan of the picture area: which part of a picture the area shows. Pure
// geometry on numbers, so every case can be checked without a window.

// Each zoom step enlarges by this factor.
inline constexpr double kZoomStep = 1.25;
// No recorded pixel is drawn larger than this many area pixels on either side.
inline constexpr double kMaxMagnification = 8.0;
// From this magnification on, recorded pixels are drawn as blocks; below it, smooth.
inline constexpr double kBlockMagnification = 2.0;

// The sizes a view is worked out for, in pixels: the area's and the picture's.
struct ViewSizes {
  int areaWidth = 0;
  int areaHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
};

// A part of a picture, in the picture's own pixels.
struct ViewRegion {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// What the user chose: zoom steps in from fitted, and the point of the picture at the
// area's centre as fractions of the picture's width and height, so a picture of another
// size keeps the same part in view. Steps past what a picture allows are kept, so a
// picture that allows them again shows them again.
struct PictureView {
  int steps = 0;
  double centreX = 0.5;
  double centreY = 0.5;
};

// The most steps a picture of these sizes can be zoomed in: up to the step that reaches
// kMaxMagnification. Zero when fitted is already that large, or a size is empty.
int MaxZoomSteps(const ViewSizes& sizes);
// The steps `view` shows at these sizes: its own, at most MaxZoomSteps.
int ShownSteps(const PictureView& view, const ViewSizes& sizes);
// True when `view` shows the whole picture, stretched to the area as without zoom.
bool IsFitted(const PictureView& view, const ViewSizes& sizes);
// The enlargement over fitted: 1.25 to the power of the shown steps, the last step cut
// to the largest allowed.
double ZoomFactor(const PictureView& view, const ViewSizes& sizes);
// Area pixels per recorded pixel, on the side that is enlarged less (the zoom label's
// figure; for a picture of the area's shape both sides are the same).
double Magnification(const PictureView& view, const ViewSizes& sizes);
// True when `view` draws each recorded pixel as a block of at least 2 x 2 area pixels.
bool DrawsBlocks(const PictureView& view, const ViewSizes& sizes);
// The part of the picture in view, kept inside the picture.
ViewRegion VisibleRegion(const PictureView& view, const ViewSizes& sizes);
// `view` zoomed `steps` steps in (out when negative) about the area point (x, y): the
// picture point under it stays under it unless that would show beyond the picture's edge.
PictureView ZoomAbout(const PictureView& view, const ViewSizes& sizes, int steps, double x, double y);
// `view` with the picture dragged (dx, dy) area pixels, kept inside the picture.
PictureView PanBy(const PictureView& view, const ViewSizes& sizes, double dx, double dy);
