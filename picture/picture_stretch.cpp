#include "picture_stretch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void StretchPicture(const Picture& source, int width, int height, Picture& out) {
  out.width = width;
  out.height = height;
  if (source.width == width && source.height == height) {
    out.pixels = source.pixels;
    return;
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (source.width <= 0 || source.height <= 0) {
    out.pixels.assign(count, 0);
    return;
  }
  out.pixels.resize(count);

  // Destination column x shows source column x * source.width / width, so each source
  // column covers one run of destination columns, possibly empty: runEnds[sx] is where
  // the run of column sx ends. Filling runs costs far less than picking every pixel.
  const auto sourceWidth = static_cast<std::size_t>(source.width);
  std::vector<int> runEndList(sourceWidth, 0);
  int* const runEnds = runEndList.data();
  for (int x = 0; x < width; ++x) {
    runEnds[static_cast<std::int64_t>(x) * source.width / width] = x + 1;
  }
  for (std::size_t sx = 1; sx < sourceWidth; ++sx) runEnds[sx] = std::max(runEnds[sx], runEnds[sx - 1]);

  // An enlarged picture repeats each source row over several destination rows: those
  // are copies of the row above.
  std::size_t previousRow = static_cast<std::size_t>(source.height);
  for (int y = 0; y < height; ++y) {
    const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * source.height / height);
    std::uint32_t* const row = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (sy == previousRow) {
      std::copy(row - width, row, row);
      continue;
    }
    previousRow = sy;
    const std::uint32_t* src = source.pixels.data() + sy * sourceWidth;
    std::uint32_t* dst = row;
    for (std::size_t sx = 0; sx < sourceWidth; ++sx) {
      std::uint32_t* const end = row + runEnds[sx];
      std::fill(dst, end, src[sx]);
      dst = end;
    }
  }
}

Picture StretchPicture(const Picture& source, int width, int height) {
  Picture out;
  StretchPicture(source, width, height, out);
  return out;
}
