// The bare work of drawing a page image: the PNG file decoded into four bytes a pixel
// the way the stand-in's decoder reads a whole image (libdeflate's CRC-32 of every chunk,
// libdeflate's inflater into a buffer of all the rows, the rows unfiltered and widened by the
// stand-in's fastest row kernels, every buffer kept), and the cubic resampler
// behind DrawBitmap shrinking it into a pixel buffer, with no COM object, WIC or
// Direct2D call or document source between. The figures compare the library's drawing against this.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/graphics/cubic_resampler.h"
#include "platform/graphics/pixel_rows.h"

namespace qp_bench {

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> data;  // four bytes a pixel, rows packed
  size_t Stride() const { return size_t(width) * 4; }
  qp::graphics::ImageView View() const { return {data.data(), width, height, Stride()}; }
};

namespace bare {

inline uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What a decoding keeps for the next one (a viewer's decoder keeps its buffers): the
// file's bytes, the image data in one piece when it has several chunks, the rows.
struct Scratch {
  std::vector<uint8_t> file, stream, rows;
};

inline Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// A vector of at least size bytes; what it held before is kept, not cleared.
inline uint8_t* Room(std::vector<uint8_t>& bytes, size_t size) {
  if (bytes.size() < size) bytes.resize(size);
  return bytes.data();
}

}  // namespace bare

// Decodes an 8-bit RGB or RGBA PNG that is not interlaced (what the page images are)
// into four bytes a pixel, false for any other or a damaged file: RGB pages as BGRA with
// alpha 255 (the stand-in's own AVX2 row kernel, which the resampler does not care
// about), RGBA as it is stored. The rows are unfiltered by the stand-in's row kernels
// too, and every buffer, out's included, is kept for the next call.
inline bool DecodePng(const std::filesystem::path& path, Pixels& out) {
  bare::Scratch& scratch = bare::ThreadScratch();
  size_t fileSize = 0;
  {
    std::error_code error;
    fileSize = size_t(std::filesystem::file_size(path, error));
    FILE* in = error ? nullptr : std::fopen(path.c_str(), "rb");
    const bool read = in && std::fread(bare::Room(scratch.file, fileSize), 1, fileSize, in) == fileSize;
    if (in) std::fclose(in);
    if (!read) return false;
  }
  const uint8_t* bytes = scratch.file.data();
  if (fileSize < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  const uint32_t width = bare::BigEndian32(bytes + 16), height = bare::BigEndian32(bytes + 20);
  const uint8_t depth = bytes[24], colour = bytes[25], interlace = bytes[28];
  if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0 || width == 0 || height == 0) return false;
  // The image data: its only chunk where it has one, else its chunks copied together.
  const uint8_t* stream = nullptr;
  size_t streamSize = 0, chunks = 0;
  for (size_t at = 8; fileSize - at >= 12;) {
    const uint32_t length = bare::BigEndian32(bytes + at);
    if (fileSize - at - 12 < length) return false;
    if (libdeflate_crc32(0, bytes + at + 4, size_t(length) + 4) != bare::BigEndian32(bytes + at + 8 + length)) return false;
    if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
      if (chunks++ == 0) {
        stream = bytes + at + 8;
      } else {
        if (chunks == 2) std::memcpy(bare::Room(scratch.stream, streamSize), stream, streamSize);
        std::memcpy(bare::Room(scratch.stream, streamSize + length) + streamSize, bytes + at + 8, length);
        stream = scratch.stream.data();
      }
      streamSize += length;
    }
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
    at += size_t(length) + 12;
  }
  if (streamSize < 6) return false;
  const size_t bpp = colour == 6 ? 4 : 3, rowBytes = size_t(width) * bpp, rowsSize = size_t(height) * (rowBytes + 1);
  uint8_t* rows = bare::Room(scratch.rows, rowsSize);
  // The stream inflated into the rows by libdeflate, which checks the zlib header and the
  // Adler-32, as the stand-in's decoder reads a whole image.
  thread_local struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
  } decompressor;
  size_t used = 0, got = 0;
  if (!decompressor.d ||
      libdeflate_zlib_decompress_ex(decompressor.d, stream, streamSize, rows, rowsSize, &used, &got) !=
          LIBDEFLATE_SUCCESS ||
      used != streamSize || got != rowsSize)
    return false;
  out.width = width;
  out.height = height;
  out.data.resize(size_t(width) * height * 4);
  const std::vector<uint8_t> zeros(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows + size_t(y) * (rowBytes + 1);
    if (row[0] > 4) return false;
    qp::graphics::UnfilterRow(row[0], row + 1, y ? row - rowBytes : zeros.data(), rowBytes, bpp);
    uint8_t* pixels = out.data.data() + size_t(y) * width * 4;
    if (bpp == 4)
      std::memcpy(pixels, row + 1, rowBytes);
    else
      qp::graphics::RgbRowToBgra(row + 1, pixels, int32_t(width));
  }
  return true;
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
