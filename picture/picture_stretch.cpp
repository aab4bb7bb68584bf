#include "picture_stretch.h"

#include <cstdint>
#include <vector>

Picture StretchPicture(const Picture& source, int width, int height) {
  if (source.width == width && source.height == height) return source;
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (source.width <= 0 || source.height <= 0) return out;

  // Source column of every destination column, computed once for all rows.
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    columns[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<std::int64_t>(x) * source.width / width);
  }
  for (int y = 0; y < height; ++y) {
    const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * source.height / height);
    const std::uint32_t* src = source.pixels.data() + sy * static_cast<std::size_t>(source.width);
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) dst[x] = src[columns[static_cast<std::size_t>(x)]];
  }
  return out;
}
