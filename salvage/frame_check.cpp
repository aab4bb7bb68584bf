#include "salvage/frame_check.h"

#include "picture/jpeg_decoder.h"

bool HeaderStartsBlock(const std::uint8_t* header, BlockStamp& stamp) {
  // The magic first: almost every position fails here, at the cost of two byte reads.
  if (header[0] != 0xFF || header[1] != 0xFB) return false;
  stamp = StampFromHeader(header);
  return stamp.hasPicture && stamp.jpegLength <= kFrameBodySize && stamp.year <= kLatestYearByte &&
         StampSeconds(stamp) >= 0;
}

bool PictureStartsStream(const std::uint8_t* picture, std::size_t available) {
  return available >= 3 && picture[0] == 0xFF && picture[1] == 0xD8 && picture[2] == 0xFF;
}

bool PictureIsWhole(const std::uint8_t* picture, std::uint32_t length) {
  return EndsAtLength(picture, length) && DecodesCleanly(picture, length);
}
