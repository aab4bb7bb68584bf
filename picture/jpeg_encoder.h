#pragma once

#include <cstdint>
#include <vector>

#include "picture/jpeg_decoder.h"

// The quality the player encodes pictures of its own at: high enough that a picture
// decoded and encoded again differs from its source by less than the eye sees.
inline constexpr int kEncodeQuality = 92;

// Encodes `picture` as a baseline JPEG of `quality` (1 to 100), YCbCr with the chroma
// halved both ways as the recorder's own pictures are, with libjpeg's accurate integer
// DCT. `out` is replaced by the stream and keeps its buffer for reuse. False, with `out`
// empty, for an empty picture or one over the decoder's size bounds.
bool EncodeJpeg(const Picture& picture, int quality, std::vector<std::uint8_t>& out);
