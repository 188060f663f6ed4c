// The widened Catmull-Rom cubic computed exactly, as the resampler's yardstick: every
// weight and sum in double precision, a single rounding to 8 bits at the end. A target
// pixel's centre maps linearly into the source; the cubic is stretched by the source
// pixels per target pixel when that is more than one; beyond the pixels the source
// rectangle touches the image is mirrored about the outermost ones (pixel -1 is pixel
// 1); the weights are divided by their sum. The result is clamped to 0..255 and colour
// to alpha (premultiplied pixels).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/cubic_resampler.h"

namespace qp_test {

struct CubicTap {
  int index;
  double weight;
};

// The source pixels and weights of target pixel `o` along one axis.
inline std::vector<CubicTap> ExactCubicTaps(int size, double s0, double s1, double d0, double d1, int o) {
  const double scale = (s1 - s0) / (d1 - d0);
  const double stretch = scale > 1.0 ? scale : 1.0;
  const double centre = s0 + (o + 0.5 - d0) * scale;  // in source coordinates, pixel i covering [i, i + 1)
  const int lowest = std::clamp(int(std::floor(s0)), 0, size - 1);
  const int highest = std::clamp(int(std::ceil(s1)) - 1, lowest, size - 1);
  std::vector<CubicTap> taps;
  double total = 0.0;
  for (int i = int(std::floor(centre - 2.0 * stretch)) - 1; i <= int(std::ceil(centre + 2.0 * stretch)) + 1; ++i) {
    const double x = std::fabs(i + 0.5 - centre) / stretch;
    const double w = x < 1.0 ? 1.5 * x * x * x - 2.5 * x * x + 1.0
                     : x < 2.0 ? -0.5 * x * x * x + 2.5 * x * x - 4.0 * x + 2.0
                               : 0.0;
    if (w == 0.0) continue;
    int mirrored = i;
    while (mirrored < lowest || mirrored > highest)
      mirrored = lowest == highest ? lowest : mirrored < lowest ? 2 * lowest - mirrored : 2 * highest - mirrored;
    taps.push_back({mirrored, w});
    total += w;
  }
  for (CubicTap& tap : taps) tap.weight /= total;
  return taps;
}

// The region's pixels, rows of (right - left) * 4 bytes.
inline std::vector<uint8_t> ExactCubic(const qp::graphics::ImageView& source,
                                       const qp::graphics::ResampleMapping& m, const qp::graphics::PixelRect& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::vector<std::vector<CubicTap>> columns(width);
  for (int x = 0; x < width; ++x)
    columns[x] = ExactCubicTaps(int(source.width), m.srcLeft, m.srcRight, m.dstLeft, m.dstRight, r.left + x);
  std::vector<uint8_t> out(size_t(width) * height * 4);
  std::vector<double> mixed(size_t(source.width) * 4);  // the rows mixed vertically
  for (int y = 0; y < height; ++y) {
    std::fill(mixed.begin(), mixed.end(), 0.0);
    for (const CubicTap& row : ExactCubicTaps(int(source.height), m.srcTop, m.srcBottom, m.dstTop, m.dstBottom,
                                              r.top + y)) {
      const uint8_t* p = source.data + size_t(row.index) * source.stride;
      for (size_t i = 0; i < mixed.size(); ++i) mixed[i] += row.weight * p[i];
    }
    for (int x = 0; x < width; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (const CubicTap& column : columns[x])
        for (int c = 0; c < 4; ++c) v[c] += column.weight * mixed[size_t(column.index) * 4 + c];
      const double alpha = std::clamp(v[3], 0.0, 255.0);
      uint8_t* px = &out[(size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::lround(std::clamp(v[c], 0.0, alpha)));
      px[3] = uint8_t(std::lround(alpha));
    }
  }
  return out;
}

// Root mean square and largest difference between two images of the same size, over
// every channel, in 8-bit levels.
struct ImageDifference {
  double rmse = 0.0;
  int largest = 0;
};

inline ImageDifference Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  ImageDifference d;
  if (a.size() != b.size() || a.empty()) return {1e9, 255};
  double squares = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int e = int(a[i]) - int(b[i]);
    squares += double(e) * e;
    d.largest = std::max(d.largest, std::abs(e));
  }
  d.rmse = std::sqrt(squares / double(a.size()));
  return d;
}

}  // namespace qp_test
