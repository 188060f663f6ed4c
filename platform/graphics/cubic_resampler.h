// Stand-in internal: the resampler behind DrawBitmap's high-quality cubic mode. Like
// Direct2D's own, it first shrinks the source with a box filter by a whole factor
// while the image is to become at least two times smaller, then interpolates with a
// separable Catmull-Rom cubic whose support widens with the remaining reduction, so
// that a 300-dpi page shrunk to a small preview does not alias.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qp::graphics {

// Four 8-bit channels a pixel (premultiplied BGRA here; any order works).
struct ImageView {
  const uint8_t* data;
  uint32_t width;
  uint32_t height;
  size_t stride;
};

// The source rectangle (source pixels) is stretched over the destination rectangle
// (target pixels). Edges may be fractional; the source must lie inside the image.
struct ResampleMapping {
  double srcLeft, srcTop, srcRight, srcBottom;
  double dstLeft, dstTop, dstRight, dstBottom;
};

// Target pixels to produce: [left, right) × [top, bottom).
struct PixelRect {
  int32_t left, top, right, bottom;
};

// Receives the region's rows in order: the target row and right - left pixels.
using ResampledRowSink = std::function<void(int32_t y, const uint8_t* pixels)>;

// False when memory runs out. Premultiplied output stays premultiplied: colour
// channels never exceed alpha after the cubic's overshoot is clamped.
bool ResampleCubic(const ImageView& source, const ResampleMapping& mapping, const PixelRect& region,
                   const ResampledRowSink& sink);

}  // namespace qp::graphics
