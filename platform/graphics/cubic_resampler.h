// Stand-in internal: the resampler behind DrawBitmap's high-quality cubic mode. A
// separable Catmull-Rom cubic whose support widens with the reduction (by the source
// pixels per target pixel, when more than one), so that a 300-dpi page shrunk to a
// small preview averages instead of aliasing; enlargements use the plain 4-tap cubic.
// Weights are computed once per call and applied in fixed point.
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
// Only pixels the source rectangle touches are sampled; beyond them the image is
// mirrored about the outermost ones.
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

// The inner loops to use. Best is the widest this processor runs; every choice gives
// the same bytes.
enum class ResampleKernels { Best, Portable, Sse2, Avx2 };
bool ResampleKernelsAvailable(ResampleKernels kernels);

// False when memory runs out or the kernels are not available. Premultiplied output
// stays premultiplied: colour channels never exceed alpha after the cubic's overshoot
// is clamped.
bool ResampleCubic(const ImageView& source, const ResampleMapping& mapping, const PixelRect& region,
                   const ResampledRowSink& sink, ResampleKernels kernels = ResampleKernels::Best);

}  // namespace qp::graphics
