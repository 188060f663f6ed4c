// Stand-in internal: the loops over one row of pixels that decoding and drawing share,
// with faster forms for processors that have the vector instructions for them. Every
// form gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qp::graphics {

enum class RowKernels { Best, Portable, Avx2 };
bool RowKernelsAvailable(RowKernels kernels);

// c × a / 255, rounded, exactly.
inline uint8_t MulDiv255(uint32_t c, uint32_t a) {
  uint32_t t = c * a + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

// One row of 8-bit RGBA pixels as BGRA, premultiplied when asked.
void RgbaRowToBgra(const uint8_t* rgba, uint8_t* bgra, int32_t width, bool premultiply,
                   RowKernels kernels = RowKernels::Best);

// One row of 8-bit RGB pixels (opaque) as BGRA with alpha 255, which is also their
// premultiplied form.
void RgbRowToBgra(const uint8_t* rgb, uint8_t* bgra, int32_t width, RowKernels kernels = RowKernels::Best);

// Undoes a PNG row's filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth; any other
// leaves the row) in place: size bytes of bpp bytes a pixel, prior the row above
// unfiltered (zeros above the first). The vector forms do 1 and 2 for any bpp, 3 and
// 4 for 3 and 4 bytes a pixel (8-bit RGB and RGBA), pixel by pixel as libpng's do.
void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp,
                 RowKernels kernels = RowKernels::Best);

// Splits a row of straight 8-bit RGBA pixels into its colour, one byte a pixel when
// gray (red, green and blue alike) or three (RGB), and its alpha bytes; opaque is
// cleared when an alpha is below 255. False, when gray, for a pixel that is not gray
// (what was written before it is then of no use).
bool SplitRgbaRow(const uint8_t* rgba, int32_t width, bool gray, uint8_t* color, uint8_t* alpha, bool& opaque,
                  RowKernels kernels = RowKernels::Best);

// Copies src's pixels to dst from x on, four at a time, while all four are opaque;
// returns where it stopped: the first group of four with transparency, or the last,
// partial group.
int32_t CopyOpaqueQuads(uint8_t* dst, const uint8_t* src, int32_t x, int32_t width,
                        RowKernels kernels = RowKernels::Best);

}  // namespace qp::graphics
