#pragma once

#include "jpeg_decoder.h"

inline constexpr int kPictureAreaWidth = 640;
inline constexpr int kPictureAreaHeight = 480;

// Stretches `source` to exactly width x height by dropping and repeating pixels: no
// smoothing, no regard for aspect ratio. A picture already that size is copied.
Picture StretchPicture(const Picture& source, int width = kPictureAreaWidth, int height = kPictureAreaHeight);

// The same into `out`, reusing the buffer it already holds: no allocation from frame to
// frame once it has held a picture of this size.
void StretchPicture(const Picture& source, int width, int height, Picture& out);
