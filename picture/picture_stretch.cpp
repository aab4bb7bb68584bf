#include "picture/picture_stretch.h"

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

// Mixes `count` channel bytes of a and b into `out`, b weighing weights[i] of 256 for
// byte i. Plain byte loops, so the compiler can run them on vector registers.
void BlendBytes(const std::uint8_t* a, const std::uint8_t* b, const std::uint16_t* weights, std::uint8_t* out,
                std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto mixed = static_cast<std::uint16_t>(a[i] * (256 - weights[i]) + b[i] * weights[i]);
    out[i] = static_cast<std::uint8_t>(mixed >> 8);
  }
}

// The same with one weight for every byte.
void BlendBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t weight, std::uint8_t* out,
                std::size_t count) {
  const auto keep = static_cast<std::uint16_t>(256 - weight);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a[i] * keep + b[i] * weight) >> 8);
  }
}

const std::uint8_t* Bytes(const std::vector<std::uint32_t>& pixels) {
  return reinterpret_cast<const std::uint8_t*>(pixels.data());
}
std::uint8_t* Bytes(std::uint32_t* pixels) { return reinterpret_cast<std::uint8_t*>(pixels); }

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
  // Each column's weight for each of its four channel bytes.
  std::vector<std::uint16_t> columnWeights(w * 4);
  for (std::size_t x = 0; x < w; ++x) {
    std::fill_n(columnWeights.begin() + static_cast<std::ptrdiff_t>(x * 4), 4,
                static_cast<std::uint16_t>(columns[x].weight));
  }
  // Each source row is blended across once and kept while the area rows need it.
  std::vector<std::uint32_t> left(w), right(w), upper(w), lower(w);
  int upperRow = -1, lowerRow = -1;
  const auto across = [&](int sourceRow, std::vector<std::uint32_t>& line) {
    const std::uint32_t* const src =
        source.pixels.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(source.width);
    for (std::size_t x = 0; x < w; ++x) {
      left[x] = src[columns[x].first];
      right[x] = src[columns[x].second];
    }
    BlendBytes(Bytes(left), Bytes(right), columnWeights.data(), Bytes(line.data()), w * 4);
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
    BlendBytes(Bytes(upper), Bytes(lower), static_cast<std::uint16_t>(tap.weight), Bytes(out.pixels.data() + y * w),
               w * 4);
  }
}
