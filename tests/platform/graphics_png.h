// Test images: PNG files written with libspng's encoder, so that no binary fixture is
// kept in the repository.
#pragma once

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct PngImage {
  uint32_t width = 1;
  uint32_t height = 1;
  uint8_t colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  uint8_t bitDepth = 8;
  std::vector<uint8_t> pixels;  // rows packed as the colour type and depth say, 16-bit samples in host order
  std::vector<spng_plte_entry> palette;
  std::vector<uint8_t> paletteAlpha;  // tRNS for palette images
  bool interlaced = false;
};

inline PngImage Png(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth, std::vector<uint8_t> pixels) {
  PngImage pngImage;
  pngImage.width = width;
  pngImage.height = height;
  pngImage.colorType = colorType;
  pngImage.bitDepth = bitDepth;
  pngImage.pixels = std::move(pixels);
  return pngImage;
}

inline std::vector<uint8_t> EncodePng(const PngImage& pngImage) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = pngImage.width;
  ihdr.height = pngImage.height;
  ihdr.bit_depth = pngImage.bitDepth;
  ihdr.color_type = pngImage.colorType;
  ihdr.interlace_method = pngImage.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
  if (!pngImage.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = uint32_t(pngImage.palette.size());
    for (size_t i = 0; i < pngImage.palette.size(); ++i) plte.entries[i] = pngImage.palette[i];
    EXPECT_EQ(spng_set_plte(ctx, &plte), 0);
  }
  if (!pngImage.paletteAlpha.empty()) {
    spng_trns trns{};
    trns.n_type3_entries = uint32_t(pngImage.paletteAlpha.size());
    for (size_t i = 0; i < pngImage.paletteAlpha.size(); ++i) trns.type3_alpha[i] = pngImage.paletteAlpha[i];
    EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
  }
  int e = spng_encode_image(ctx, pngImage.pixels.data(), pngImage.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  EXPECT_EQ(e, 0) << spng_strerror(e);
  size_t size = 0;
  int error = 0;
  auto* data = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
  std::vector<uint8_t> bytes(data, data + size);
  free(data);
  spng_ctx_free(ctx);
  return bytes;
}

// Writes the checksum of the chunk that starts at offset chunk (its length field).
inline void FixChunkCrc(std::vector<uint8_t>& png, size_t chunk) {
  const uint32_t length = uint32_t(png[chunk]) << 24 | uint32_t(png[chunk + 1]) << 16 | uint32_t(png[chunk + 2]) << 8 |
                          png[chunk + 3];
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = chunk + 4; i < chunk + 8 + length; ++i) {  // chunk type and data
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) png[chunk + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
}

// The PNG with its image data's first deflate block of the reserved type and every
// checksum right: only decoding the rows finds the fault.
inline std::vector<uint8_t> WithBrokenStream(std::vector<uint8_t> png) {
  const char* idat = "IDAT";
  const size_t chunk = size_t(std::search(png.begin(), png.end(), idat, idat + 4) - png.begin()) - 4;
  png[chunk + 10] |= 0x06;  // after the zlib header: BTYPE 11
  FixChunkCrc(png, chunk);
  return png;
}

// A PNG written chunk by chunk, for image data and chunk orders no encoder writes: the
// signature, then each chunk (type, data) with its checksum.
using PngChunks = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline std::vector<uint8_t> WriteChunks(const PngChunks& chunks) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& [type, data] : chunks) {
    const size_t at = png.size();
    for (int i = 0; i < 4; ++i) png.push_back(uint8_t(data.size() >> (24 - 8 * i)));
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    png.resize(png.size() + 4);
    FixChunkCrc(png, at);
  }
  return png;
}

// An IHDR chunk's data: 8 bits per sample, not interlaced.
inline std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint8_t colorType) {
  std::vector<uint8_t> d;
  for (uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (24 - 8 * i)));
  d.insert(d.end(), {8, colorType, 0, 0, 0});
  return d;
}

// Bytes as one zlib stream.
inline std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// An opaque RGB image whose pixel (x, y) is given by color(x, y) as 0xRRGGBB.
template <class Color>
PngImage RgbImage(uint32_t width, uint32_t height, Color color) {
  PngImage pngImage;
  pngImage.width = width;
  pngImage.height = height;
  pngImage.colorType = SPNG_COLOR_TYPE_TRUECOLOR;
  pngImage.pixels.reserve(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c = color(x, y);
      pngImage.pixels.push_back(uint8_t(c >> 16));
      pngImage.pixels.push_back(uint8_t(c >> 8));
      pngImage.pixels.push_back(uint8_t(c));
    }
  return pngImage;
}
