// Feeds arbitrary bytes to the JPEG decoder, stretches whatever it decodes, and draws a
// zoomed part of it, blocks or smooth, as the picture area does; the export's judgement of
// the same bytes must agree with what decodes.

#include <cstdint>

#include "picture/jpeg_decoder.h"
#include "picture/picture_stretch.h"
#include "picture/picture_view.h"

namespace {

// A small area keeps each input cheap; the view's geometry is the same at any size.
constexpr int kZoomAreaWidth = 64;
constexpr int kZoomAreaHeight = 48;

// Zooms `picture` by steps and about a point taken from the input's size, checks that
// the part in view lies inside the picture, and draws it.
void DrawZoomed(const Picture& picture, std::size_t size, Picture& out) {
  const ViewSizes sizes{kZoomAreaWidth, kZoomAreaHeight, picture.width, picture.height};
  const int steps = static_cast<int>(size % 24);
  const double x = static_cast<double>(size % (kZoomAreaWidth + 1));
  const double y = static_cast<double>(size / 7 % (kZoomAreaHeight + 1));
  const PictureView view = PanBy(ZoomAbout(PictureView{}, sizes, steps, x, y), sizes, y - x, x - y);
  const ViewRegion r = VisibleRegion(view, sizes);
  const double slack = 1e-6 * (picture.width + picture.height);
  if (r.left < 0 || r.top < 0 || r.width <= 0 || r.height <= 0 || r.left + r.width > picture.width + slack ||
      r.top + r.height > picture.height + slack) {
    __builtin_trap();
  }
  if (DrawsBlocks(view, sizes)) {
    StretchRegionNearest(picture, r, kZoomAreaWidth, kZoomAreaHeight, out);
  } else {
    StretchRegionSmooth(picture, r, kZoomAreaWidth, kZoomAreaHeight, out);
  }
  if (out.pixels.size() != static_cast<std::size_t>(kZoomAreaWidth) * kZoomAreaHeight) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept from input to input, as the player keeps its pictures from frame to frame.
  static Picture picture;
  static Picture shown;
  static Picture zoomed;
  const bool decoded = DecodeJpeg(data, size, picture);
  // The export's judgement never calls whole a picture the player cannot show whole.
  std::uint32_t width = 0, height = 0;
  const PictureSoundness soundness = CheckPicture(data, size, width, height);
  if (soundness == PictureSoundness::Whole &&
      (!decoded || width != static_cast<std::uint32_t>(picture.width) ||
       height != static_cast<std::uint32_t>(picture.height))) {
    __builtin_trap();
  }
  if (decoded) {
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
      __builtin_trap();
    }
    StretchPicture(picture, kPictureAreaWidth, kPictureAreaHeight, shown);
    if (shown.pixels.size() != static_cast<std::size_t>(kPictureAreaWidth) * kPictureAreaHeight) __builtin_trap();
    DrawZoomed(picture, size, zoomed);
  }
  return 0;
}
