// The bare work of drawing a page image: libspng decodes the PNG file into 8-bit RGBA
// and the cubic resampler behind DrawBitmap shrinks it into a pixel buffer, with no
// COM object, Direct2D call or document source between. The figures compare the
// library's drawing against this.
#pragma once

#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/graphics/cubic_resampler.h"

namespace qp_bench {

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> data;  // four bytes a pixel, rows packed
  size_t Stride() const { return size_t(width) * 4; }
  qp::graphics::ImageView View() const { return {data.data(), width, height, Stride()}; }
};

// Decodes a PNG file into RGBA8; false when libspng cannot.
inline bool DecodePng(const std::filesystem::path& path, Pixels& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  spng_ctx* ctx = spng_ctx_new(0);
  bool ok = ctx && spng_set_png_file(ctx, file) == 0;
  spng_ihdr ihdr{};
  size_t size = 0;
  ok = ok && spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
  if (ok) {
    out.width = ihdr.width;
    out.height = ihdr.height;
    out.data.resize(size);
    ok = spng_decode_image(ctx, out.data.data(), size, SPNG_FMT_RGBA8, 0) == 0;
  }
  spng_ctx_free(ctx);
  std::fclose(file);
  return ok;
}

// The whole source stretched over [0, width) × [0, height) of the target.
inline bool ResampleInto(const Pixels& source, Pixels& target, uint32_t width, uint32_t height) {
  const qp::graphics::ResampleMapping mapping{0, 0, double(source.width), double(source.height),
                                              0, 0, double(width),        double(height)};
  const qp::graphics::PixelRect region{0, 0, int32_t(width), int32_t(height)};
  uint8_t* rows = target.data.data();
  const size_t stride = target.Stride();
  return qp::graphics::ResampleCubic(source.View(), mapping, region, [&](int32_t y, const uint8_t* row) {
    std::memcpy(rows + size_t(y) * stride, row, size_t(width) * 4);
  });
}

inline Pixels WhitePage(uint32_t width, uint32_t height) {
  Pixels page;
  page.width = width;
  page.height = height;
  page.data.assign(size_t(width) * height * 4, 0xFF);
  return page;
}

}  // namespace qp_bench
