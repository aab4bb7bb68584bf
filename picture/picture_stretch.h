#pragma once

#include "picture/jpeg_decoder.h"
#include "picture/picture_view.h"

inline constexpr int kPictureAreaWidth = 640;
inline constexpr int kPictureAreaHeight = 480;

// Stretches `source` to exactly width x height by dropping and repeating pixels: no
// smoothing, no regard for aspect ratio. A picture already that size is copied.
Picture StretchPicture(const Picture& source, int width = kPictureAreaWidth, int height = kPictureAreaHeight);

// The same into `out`, reusing the buffer it already holds: no allocation from frame to
// frame once it has held a picture of this size.
void StretchPicture(const Picture& source, int width, int height, Picture& out);

// Draws `region` of `source` (in its pixels, inside it) over the whole of `out`, width x
// height, straight from the source: each area pixel takes the source pixel under its
// centre, so recorded pixels become blocks and no colour is made up.
void StretchRegionNearest(const Picture& source, const ViewRegion& region, int width, int height, Picture& out);
// The same, each area pixel blended from the four source pixels nearest its centre by
// their distance to it: smooth, and a field of one colour stays exactly that colour.
void StretchRegionSmooth(const Picture& source, const ViewRegion& region, int width, int height, Picture& out);
