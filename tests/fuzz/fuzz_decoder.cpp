// Feeds arbitrary bytes to the JPEG decoder and stretches whatever it decodes.

#include <cstdint>

#include "jpeg_decoder.h"
#include "picture_stretch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept from input to input, as the player keeps its pictures from frame to frame.
  static Picture picture;
  static Picture shown;
  if (DecodeJpeg(data, size, picture)) {
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
      __builtin_trap();
    }
    StretchPicture(picture, kPictureAreaWidth, kPictureAreaHeight, shown);
    if (shown.pixels.size() != static_cast<std::size_t>(kPictureAreaWidth) * kPictureAreaHeight) __builtin_trap();
  }
  return 0;
}
