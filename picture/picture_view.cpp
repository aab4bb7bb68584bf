#include "picture/picture_view.h"

#include <algorithm>

namespace {

bool Empty(const ViewSizes& s) {
  return s.areaWidth <= 0 || s.areaHeight <= 0 || s.pictureWidth <= 0 || s.pictureHeight <= 0;
}

double FitX(const ViewSizes& s) { return static_cast<double>(s.areaWidth) / s.pictureWidth; }
double FitY(const ViewSizes& s) { return static_cast<double>(s.areaHeight) / s.pictureHeight; }

// The largest zoom over fitted: the side enlarged more reaches kMaxMagnification.
double MaxZoom(const ViewSizes& s) { return std::max(1.0, kMaxMagnification / std::max(FitX(s), FitY(s))); }

// A centre, as a fraction of one side, that keeps a part `shown` of that side long
// (also a fraction) inside the picture.
double KeepInside(double centre, double shown) {
  if (shown >= 1.0) return 0.5;
  return std::clamp(centre, shown / 2, 1.0 - shown / 2);
}

// The view whose region at these sizes begins at the picture pixel (left, top), kept inside.
PictureView ViewFrom(int steps, const ViewSizes& s, double left, double top) {
  PictureView v{steps, 0.5, 0.5};
  const double zoom = ZoomFactor(v, s);
  const double width = s.pictureWidth / zoom;
  const double height = s.pictureHeight / zoom;
  v.centreX = KeepInside((left + width / 2) / s.pictureWidth, 1.0 / zoom);
  v.centreY = KeepInside((top + height / 2) / s.pictureHeight, 1.0 / zoom);
  return v;
}

}  // namespace

int MaxZoomSteps(const ViewSizes& sizes) {
  if (Empty(sizes)) return 0;
  const double most = MaxZoom(sizes);
  int steps = 0;
  // 1.25 to a power is exact in a double for all the steps a picture can have.
  for (double zoom = 1.0; zoom < most * (1 - 1e-12) && steps < 64; zoom *= kZoomStep) ++steps;
  return steps;
}

int ShownSteps(const PictureView& view, const ViewSizes& sizes) {
  return std::clamp(view.steps, 0, MaxZoomSteps(sizes));
}

bool IsFitted(const PictureView& view, const ViewSizes& sizes) { return ShownSteps(view, sizes) == 0; }

double ZoomFactor(const PictureView& view, const ViewSizes& sizes) {
  const int steps = ShownSteps(view, sizes);
  if (steps == 0) return 1.0;
  double zoom = 1.0;
  for (int i = 0; i < steps; ++i) zoom *= kZoomStep;
  return std::min(zoom, MaxZoom(sizes));
}

double Magnification(const PictureView& view, const ViewSizes& sizes) {
  if (Empty(sizes)) return 1.0;
  return ZoomFactor(view, sizes) * std::min(FitX(sizes), FitY(sizes));
}

bool DrawsBlocks(const PictureView& view, const ViewSizes& sizes) {
  return Magnification(view, sizes) >= kBlockMagnification * (1 - 1e-12);
}

ViewRegion VisibleRegion(const PictureView& view, const ViewSizes& sizes) {
  if (Empty(sizes)) return {};
  const double zoom = ZoomFactor(view, sizes);
  if (zoom == 1.0) {
    return {0, 0, static_cast<double>(sizes.pictureWidth), static_cast<double>(sizes.pictureHeight)};
  }
  const double shown = 1.0 / zoom;
  ViewRegion r;
  r.width = sizes.pictureWidth / zoom;
  r.height = sizes.pictureHeight / zoom;
  r.left =
      std::clamp((KeepInside(view.centreX, shown) - shown / 2) * sizes.pictureWidth, 0.0, sizes.pictureWidth - r.width);
  r.top = std::clamp((KeepInside(view.centreY, shown) - shown / 2) * sizes.pictureHeight, 0.0,
                     sizes.pictureHeight - r.height);
  return r;
}

PictureView ZoomAbout(const PictureView& view, const ViewSizes& sizes, int steps, double x, double y) {
  if (Empty(sizes)) return view;
  const int target = std::clamp(ShownSteps(view, sizes) + steps, 0, MaxZoomSteps(sizes));
  if (target == 0) return PictureView{};
  // The picture point under (x, y) now, and where the new region must begin to keep it there.
  const ViewRegion before = VisibleRegion(view, sizes);
  const double pointX = before.left + x * before.width / sizes.areaWidth;
  const double pointY = before.top + y * before.height / sizes.areaHeight;
  const double zoom = ZoomFactor(PictureView{target, 0.5, 0.5}, sizes);
  return ViewFrom(target, sizes, pointX - x * (sizes.pictureWidth / zoom) / sizes.areaWidth,
                  pointY - y * (sizes.pictureHeight / zoom) / sizes.areaHeight);
}

PictureView PanBy(const PictureView& view, const ViewSizes& sizes, double dx, double dy) {
  if (IsFitted(view, sizes)) return view;
  const ViewRegion r = VisibleRegion(view, sizes);
  PictureView moved = ViewFrom(ShownSteps(view, sizes), sizes, r.left - dx * r.width / sizes.areaWidth,
                               r.top - dy * r.height / sizes.areaHeight);
  moved.steps = view.steps;
  return moved;
}
