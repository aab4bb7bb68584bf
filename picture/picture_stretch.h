#pragma once

#include "jpeg_decoder.h"

inline constexpr int kPictureAreaWidth = 640;
inline constexpr int kPictureAreaHeight = 480;

// Stretches `source` to exactly width x height by dropping and repeating pixels: no
// smoothing, no regard for aspect ratio. A picture already that size is copied.
Picture StretchPicture(const Picture& source, int width = kPictureAreaWidth, int height = kPictureAreaHeight);
