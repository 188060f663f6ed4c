// The bare work of drawing a page image: the PNG file decoded into 8-bit RGBA the way
// the stand-in's decoder reads such files (zlib's checksum of every chunk, ISA-L's
// inflater, libdeflate's Adler-32, the rows unfiltered), and the cubic resampler
// behind DrawBitmap shrinking it into a pixel buffer, with no COM object, WIC or
// Direct2D call or document source between. The figures compare the library's drawing against this.
#pragma once

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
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

namespace bare {

inline uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Undoes a row's PNG filter in place, a loop for each filter; prior is the row above
// (zeros above the first).
inline void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp) {
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + prior[i]);
      for (size_t i = bpp; i < size; ++i) {
        const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        row[i] = uint8_t(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      break;
  }
}

}  // namespace bare

// Decodes an 8-bit RGB or RGBA PNG that is not interlaced (what the page images are)
// into RGBA8; false for any other or a damaged file.
inline bool DecodePng(const std::filesystem::path& path, Pixels& out) {
  std::vector<uint8_t> file;
  {
    std::error_code error;
    file.resize(size_t(std::filesystem::file_size(path, error)));
    FILE* in = error ? nullptr : std::fopen(path.c_str(), "rb");
    const bool read = in && std::fread(file.data(), 1, file.size(), in) == file.size();
    if (in) std::fclose(in);
    if (!read) return false;
  }
  const uint8_t* bytes = file.data();
  if (file.size() < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  const uint32_t width = bare::BigEndian32(bytes + 16), height = bare::BigEndian32(bytes + 20);
  const uint8_t depth = bytes[24], colour = bytes[25], interlace = bytes[28];
  if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0 || width == 0 || height == 0) return false;
  std::vector<std::pair<size_t, size_t>> data;  // the image data chunks: offset, length
  for (size_t at = 8; file.size() - at >= 12;) {
    const uint32_t length = bare::BigEndian32(bytes + at);
    if (file.size() - at - 12 < length) return false;
    if (crc32_z(0, bytes + at + 4, size_t(length) + 4) != bare::BigEndian32(bytes + at + 8 + length)) return false;
    if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) data.emplace_back(at + 8, length);
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
    at += size_t(length) + 12;
  }
  const size_t bpp = colour == 6 ? 4 : 3, rowBytes = size_t(width) * bpp;
  std::vector<uint8_t> rows(size_t(height) * (rowBytes + 1));
  // The stream in one piece; the raw deflate data between its header and its Adler-32
  // inflated by ISA-L, the sum by libdeflate, as the stand-in's reader does.
  std::vector<uint8_t> stream;
  for (const auto& [at, length] : data) stream.insert(stream.end(), bytes + at, bytes + at + length);
  if (stream.size() < 6) return false;
  inflate_state z;
  isal_inflate_init(&z);
  z.crc_flag = ISAL_DEFLATE;
  z.next_in = stream.data() + 2;
  z.avail_in = uint32_t(stream.size() - 6);
  z.next_out = rows.data();
  z.avail_out = uint32_t(rows.size());
  if (isal_inflate(&z) != ISAL_DECOMP_OK || z.block_state != ISAL_BLOCK_FINISH || z.avail_out != 0) return false;
  if (libdeflate_adler32(1, rows.data(), rows.size()) != bare::BigEndian32(stream.data() + stream.size() - 4)) return false;
  out.width = width;
  out.height = height;
  out.data.resize(size_t(width) * height * 4);
  const std::vector<uint8_t> zeros(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + size_t(y) * (rowBytes + 1);
    if (row[0] > 4) return false;
    bare::Unfilter(row[0], row + 1, y ? row - rowBytes : zeros.data(), rowBytes, bpp);
    uint8_t* rgba = out.data.data() + size_t(y) * width * 4;
    if (bpp == 4) {
      std::memcpy(rgba, row + 1, rowBytes);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x, rgba += 4) {
      std::memcpy(rgba, row + 1 + size_t(x) * 3, 3);
      rgba[3] = 255;
    }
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
