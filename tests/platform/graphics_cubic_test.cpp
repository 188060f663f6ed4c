#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/cubic_resampler.h"
#include "tests/platform/cubic_reference.h"

namespace {

using qp::graphics::ImageView;
using qp::graphics::PixelRect;
using qp::graphics::ResampleKernels;
using qp::graphics::ResampleMapping;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;  // rows packed, so that a read past the last pixel is out of the buffer
  ImageView View() const { return {bgra.data(), width, height, size_t(width) * 4}; }
};

// Premultiplied noise: any alpha, colour up to it. Every pixel differs from its
// neighbours, the hardest case for fixed point.
Image Noise(uint32_t width, uint32_t height) {
  std::mt19937 random(width * 1000 + height);
  Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (size_t i = 0; i < image.bgra.size(); i += 4) {
    const int alpha = int(random() % 320);  // a fifth of the pixels opaque
    image.bgra[i + 3] = uint8_t(std::min(alpha, 255));
    for (int c = 0; c < 3; ++c) image.bgra[i + c] = uint8_t(random() % (image.bgra[i + 3] + 1u));
  }
  return image;
}

// Opaque saturated blocks beside transparent ones: the cubic overshoots at every edge,
// above alpha where colour is clamped and below zero beside the holes.
Image Blocks(uint32_t width, uint32_t height) {
  Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &image.bgra[(size_t(y) * width + x) * 4];
      const uint32_t block = x / 3 + y / 2;
      if (block % 3 == 0) continue;  // transparent
      p[0] = block % 3 == 1 ? 255 : 0;
      p[1] = 0;
      p[2] = block % 3 == 2 ? 255 : 40;
      p[3] = 255;
    }
  return image;
}

struct Case {
  const char* name;
  uint32_t width, height;
  ResampleMapping mapping;
  PixelRect region;
};

// The whole source onto [0, w) × [0, h).
Case Whole(const char* name, uint32_t width, uint32_t height, int32_t w, int32_t h) {
  return {name, width, height, {0, 0, double(width), double(height), 0, 0, double(w), double(h)}, {0, 0, w, h}};
}

const Case kCases[] = {
    Whole("reduction 3.4 x 3.25", 17, 13, 5, 4),
    Whole("reduction 4 x 4", 64, 48, 16, 12),
    Whole("reduction 1.5 x 1.3", 60, 52, 40, 40),
    Whole("reduction 12.5 x 12.5", 200, 150, 16, 12),
    Whole("reduction 3.19 x 3.19 (a 300-dpi page)", 102, 132, 32, 41),
    Whole("enlargement 2.6 x 2.7", 9, 7, 23, 19),
    Whole("enlargement one pixel", 1, 1, 5, 3),
    Whole("one pixel wide", 1, 40, 1, 9),
    Whole("one pixel tall", 50, 1, 13, 1),
    Whole("narrower than the kernel", 3, 5, 2, 2),
    Whole("kernel wider than four taps, image not", 7, 9, 2, 3),
    {"fractional source and destination", 40, 30, {3.5, 2.25, 37.75, 29, 1.5, 0.5, 12.25, 9.75}, {1, 0, 12, 10}},
    {"part of a reduction", 90, 70, {0, 0, 90, 70, 0, 0, 30, 23}, {7, 5, 19, 14}},
    // Every target row needs all 2200 source rows, 36 MB of them resampled: more than
    // the resampler keeps at once.
    Whole("a tall image squeezed into two wide rows", 2048, 2200, 2048, 2),
};

std::vector<ResampleKernels> AvailableKernels() {
  std::vector<ResampleKernels> kernels;
  for (ResampleKernels k : {ResampleKernels::Portable, ResampleKernels::Sse2, ResampleKernels::Avx2})
    if (qp::graphics::ResampleKernelsAvailable(k)) kernels.push_back(k);
  return kernels;
}

std::string Label(const Case& c, ResampleKernels kernels) {
  const char* names[] = {"best", "portable", "SSE2", "AVX2"};
  return std::string(c.name) + ", " + names[int(kernels)] + " kernels";
}

// The region's rows as the sink receives them; fails the test when they come out of
// order or more than once.
std::vector<uint8_t> Resample(const Image& image, const Case& c, ResampleKernels kernels) {
  const int32_t width = c.region.right - c.region.left;
  std::vector<uint8_t> out;
  int32_t next = c.region.top;
  EXPECT_TRUE(qp::graphics::ResampleCubic(
      image.View(), c.mapping, c.region,
      [&](int32_t y, const uint8_t* row) {
        EXPECT_EQ(y, next++);
        out.insert(out.end(), row, row + size_t(width) * 4);
      },
      kernels));
  EXPECT_EQ(next, c.region.bottom);
  return out;
}

TEST(CubicResampler, MatchesTheExactWidenedCubic) {
  for (const Case& c : kCases)
    for (Image (*make)(uint32_t, uint32_t) : {Noise, Blocks}) {
      const Image image = make(c.width, c.height);
      const std::vector<uint8_t> exact = qp_test::ExactCubic(image.View(), c.mapping, c.region);
      std::vector<uint8_t> first;
      for (ResampleKernels kernels : AvailableKernels()) {
        const std::vector<uint8_t> ours = Resample(image, c, kernels);
        const qp_test::ImageDifference d = qp_test::Difference(ours, exact);
        EXPECT_LE(d.rmse, 0.25) << Label(c, kernels);
        EXPECT_LE(d.largest, 1) << Label(c, kernels);
        for (size_t i = 0; i + 3 < ours.size(); i += 4)
          ASSERT_TRUE(ours[i] <= ours[i + 3] && ours[i + 1] <= ours[i + 3] && ours[i + 2] <= ours[i + 3])
              << Label(c, kernels) << ", colour above alpha at " << i / 4;
        // Every instruction set computes the same integers.
        if (first.empty()) first = ours;
        EXPECT_EQ(ours, first) << Label(c, kernels);
      }
    }
}

// Random small mappings: any source rectangle inside the image, fractional edges,
// reductions and enlargements up to 8 times, a clipped part of the destination.
TEST(CubicResampler, MatchesTheExactCubicForRandomMappings) {
  std::mt19937 random(14);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int n = 0, compared = 0; compared < 300; ++n) {
    const uint32_t width = 1 + random() % 40, height = 1 + random() % 40;
    const double sl = uniform(0, width - 0.01), sr = uniform(sl + 0.01, width);
    const double st = uniform(0, height - 0.01), sb = uniform(st + 0.01, height);
    const double dl = uniform(0, 5), dt = uniform(0, 5);
    const double dr = dl + (sr - sl) / uniform(0.125, 8), db = dt + (sb - st) / uniform(0.125, 8);
    PixelRect region{int32_t(std::ceil(dl - 0.5)), int32_t(std::ceil(dt - 0.5)), int32_t(std::ceil(dr - 0.5)),
                     int32_t(std::ceil(db - 0.5))};
    if (region.right <= region.left || region.bottom <= region.top) continue;
    if (random() % 2) {  // a clip
      region.left += int32_t(random() % uint32_t(region.right - region.left));
      region.bottom -= int32_t(random() % uint32_t(region.bottom - region.top));
    }
    const Case c{"random", width, height, {sl, st, sr, sb, dl, dt, dr, db}, region};
    const Image image = n % 2 ? Noise(width, height) : Blocks(width, height);
    ++compared;
    const std::vector<uint8_t> exact = qp_test::ExactCubic(image.View(), c.mapping, c.region);
    for (ResampleKernels kernels : AvailableKernels()) {
      const qp_test::ImageDifference d = qp_test::Difference(Resample(image, c, kernels), exact);
      ASSERT_LE(d.largest, 1) << Label(c, kernels) << " " << n << ": " << width << " x " << height << " from (" << sl
                              << ", " << st << ", " << sr << ", " << sb << ") to (" << dl << ", " << dt << ", " << dr
                              << ", " << db << ")";
    }
  }
}

TEST(CubicResampler, AFlatImageStaysExactlyFlatAndTheSameSizeIsACopy) {
  for (const Case& c : kCases) {
    Image flat{c.width, c.height, {}};
    for (size_t i = 0; i < size_t(c.width) * c.height; ++i) flat.bgra.insert(flat.bgra.end(), {200, 17, 99, 230});
    for (ResampleKernels kernels : AvailableKernels()) {
      const std::vector<uint8_t> out = Resample(flat, c, kernels);
      for (size_t i = 0; i < out.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(out.begin() + i, out.begin() + i + 4), (std::vector<uint8_t>{200, 17, 99, 230}))
            << Label(c, kernels) << ", pixel " << i / 4;
    }
  }
  // At one source pixel a target pixel the cubic lands on the pixel centres.
  const Image noise = Noise(21, 11);
  const Case same = Whole("same size", 21, 11, 21, 11);
  EXPECT_EQ(qp_test::ExactCubic(noise.View(), same.mapping, same.region), noise.bgra);
  for (ResampleKernels kernels : AvailableKernels()) EXPECT_EQ(Resample(noise, same, kernels), noise.bgra);
}

TEST(CubicResampler, AnEmptyRegionOrRectangleDrawsNothing) {
  const Image image = Noise(8, 8);
  int rows = 0;
  auto count = [&](int32_t, const uint8_t*) { ++rows; };
  EXPECT_TRUE(qp::graphics::ResampleCubic(image.View(), {0, 0, 8, 8, 0, 0, 4, 4}, {2, 2, 2, 4}, count));
  EXPECT_TRUE(qp::graphics::ResampleCubic(image.View(), {0, 0, 8, 8, 0, 0, 0, 4}, {0, 0, 4, 4}, count));
  EXPECT_TRUE(qp::graphics::ResampleCubic(image.View(), {3, 0, 3, 8, 0, 0, 4, 4}, {0, 0, 4, 4}, count));
  EXPECT_EQ(rows, 0);
}

}  // namespace
