#include "picture_stretch.h"

#include <algorithm>
#include <cmath>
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

namespace {

// For each of `count` area pixels spanning `length` source pixels from `start`, the
// source index under its centre. Multiplied before divided, so a centre that falls on a
// whole source position is found exactly.
void NearestIndexes(double start, double length, int count, int limit, std::vector<int>& out) {
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double at = start + (i + 0.5) * length / count;
    out[static_cast<std::size_t>(i)] = std::clamp(static_cast<int>(std::floor(at)), 0, limit - 1);
  }
}

// The two source indexes around an area pixel's centre and the weight of the second, of 256.
struct Taps {
  int first;
  int second;
  std::uint32_t weight;
};

void SmoothTaps(double start, double length, int count, int limit, std::vector<Taps>& out) {
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Source pixel k's centre is at k + 0.5.
    const double at = start + (i + 0.5) * length / count - 0.5;
    const double below = std::floor(at);
    const int k = static_cast<int>(below);
    out[static_cast<std::size_t>(i)] = {std::clamp(k, 0, limit - 1), std::clamp(k + 1, 0, limit - 1),
                                        static_cast<std::uint32_t>(std::lround((at - below) * 256))};
  }
}

// a and b mixed, b weighing `weight` of 256, each of the four channels on its own.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const std::uint32_t alphaGreen = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

// Sizes `out` to width x height; false, with `out` black, when there is nothing to draw.
bool PrepareOut(const Picture& source, int width, int height, Picture& out) {
  out.width = width;
  out.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (source.width <= 0 || source.height <= 0) {
    out.pixels.assign(count, 0);
    return false;
  }
  out.pixels.resize(count);
  return true;
}

}  // namespace

void StretchRegionNearest(const Picture& source, const ViewRegion& region, int width, int height, Picture& out) {
  if (!PrepareOut(source, width, height, out)) return;
  std::vector<int> columns;
  std::vector<int> rows;
  NearestIndexes(region.left, region.width, width, source.width, columns);
  NearestIndexes(region.top, region.height, height, source.height, rows);
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    std::uint32_t* const row = out.pixels.data() + y * w;
    // An enlarged row repeats over the area rows below it: copies of the one above.
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::copy(row - w, row, row);
      continue;
    }
    const std::uint32_t* const src =
        source.pixels.data() + static_cast<std::size_t>(rows[y]) * static_cast<std::size_t>(source.width);
    for (std::size_t x = 0; x < w; ++x) row[x] = src[columns[x]];
  }
}

void StretchRegionSmooth(const Picture& source, const ViewRegion& region, int width, int height, Picture& out) {
  if (!PrepareOut(source, width, height, out)) return;
  std::vector<Taps> columns;
  std::vector<Taps> rows;
  SmoothTaps(region.left, region.width, width, source.width, columns);
  SmoothTaps(region.top, region.height, height, source.height, rows);
  const auto w = static_cast<std::size_t>(width);
  // Each source row is blended across once and kept while the area rows need it.
  std::vector<std::uint32_t> upper(w), lower(w);
  int upperRow = -1, lowerRow = -1;
  const auto across = [&](int sourceRow, std::vector<std::uint32_t>& line) {
    const std::uint32_t* const src =
        source.pixels.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(source.width);
    for (std::size_t x = 0; x < w; ++x) line[x] = Blend(src[columns[x].first], src[columns[x].second], columns[x].weight);
  };
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const Taps& tap = rows[y];
    if (upperRow != tap.first) {
      if (lowerRow == tap.first) {
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
      } else {
        across(tap.first, upper);
        upperRow = tap.first;
      }
    }
    if (lowerRow != tap.second) {
      across(tap.second, lower);
      lowerRow = tap.second;
    }
    std::uint32_t* const row = out.pixels.data() + y * w;
    for (std::size_t x = 0; x < w; ++x) row[x] = Blend(upper[x], lower[x], tap.weight);
  }
}
