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

  // Source column of every destination column, computed once for all rows.
  std::vector<int> columnList(static_cast<std::size_t>(width));
  int* const columns = columnList.data();
  for (int x = 0; x < width; ++x) {
    columns[x] = static_cast<int>(static_cast<std::int64_t>(x) * source.width / width);
  }
  // An enlarged picture repeats each source row over several destination rows: those
  // are copies of the row above, far cheaper than picking every pixel again.
  std::size_t previousRow = static_cast<std::size_t>(source.height);
  for (int y = 0; y < height; ++y) {
    const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * source.height / height);
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (sy == previousRow) {
      std::copy(dst - width, dst, dst);
      continue;
    }
    previousRow = sy;
    const std::uint32_t* src = source.pixels.data() + sy * static_cast<std::size_t>(source.width);
    for (int x = 0; x < width; ++x) dst[x] = src[columns[x]];
  }
}

Picture StretchPicture(const Picture& source, int width, int height) {
  Picture out;
  StretchPicture(source, width, height, out);
  return out;
}
