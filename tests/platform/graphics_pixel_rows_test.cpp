#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/pixel_rows.h"

namespace {

using qp::graphics::RowKernels;

std::vector<RowKernels> AvailableKernels() {
  std::vector<RowKernels> kernels;
  for (RowKernels k : {RowKernels::Portable, RowKernels::Avx2})
    if (qp::graphics::RowKernelsAvailable(k)) kernels.push_back(k);
  return kernels;
}

const char* Name(RowKernels kernels) { return kernels == RowKernels::Avx2 ? "avx2" : "portable"; }

// Rows of opaque RGBA pixels with one or more transparent ones at chosen places: the
// fast forms go in groups, so every place a group can break at is tried.
struct Row {
  std::string what;
  std::vector<uint8_t> rgba;
  int32_t Width() const { return int32_t(rgba.size() / 4); }
};

std::vector<Row> Rows() {
  std::mt19937 random(7);
  auto opaque = [&](int32_t width) {
    Row row{"", std::vector<uint8_t>(size_t(width) * 4)};
    for (size_t i = 0; i < row.rgba.size(); ++i) row.rgba[i] = (i % 4 == 3) ? 255 : uint8_t(random());
    return row;
  };
  std::vector<Row> rows;
  for (int32_t width = 0; width <= 21; ++width) {
    Row row = opaque(width);
    row.what = "opaque, " + std::to_string(width) + " pixels";
    rows.push_back(row);
  }
  for (int32_t width : {17, 40})
    for (int32_t at = 0; at < width; ++at)
      for (uint8_t alpha : {0, 1, 128, 254}) {
        Row row = opaque(width);
        row.rgba[size_t(at) * 4 + 3] = alpha;
        row.what = std::to_string(width) + " pixels, alpha " + std::to_string(alpha) + " at " + std::to_string(at);
        rows.push_back(row);
      }
  Row noise = opaque(203);
  for (size_t i = 3; i < noise.rgba.size(); i += 4) noise.rgba[i] = (random() % 3) ? 255 : uint8_t(random());
  noise.what = "203 pixels, a third of any alpha";
  rows.push_back(noise);
  return rows;
}

uint8_t Premultiplied(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

TEST(PixelRows, RgbaToBgraSwapsAndPremultipliesEveryPixelWhateverTheGroups) {
  for (const Row& row : Rows())
    for (bool premultiply : {true, false}) {
      const int32_t width = row.Width();
      std::vector<uint8_t> expected(row.rgba.size());
      for (size_t i = 0; i < row.rgba.size(); i += 4) {
        const uint8_t a = row.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
          const uint8_t value = row.rgba[i + 2 - c];
          expected[i + c] = premultiply ? Premultiplied(value, a) : value;
        }
        expected[i + 3] = a;
      }
      for (RowKernels kernels : AvailableKernels()) {
        std::vector<uint8_t> out(row.rgba.size() + 4, 0xAB);  // one pixel past the row
        qp::graphics::RgbaRowToBgra(row.rgba.data(), out.data(), width, premultiply, kernels);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 4), expected)
            << row.what << (premultiply ? ", premultiplied, " : ", straight, ") << Name(kernels);
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), std::vector<uint8_t>(4, 0xAB))
            << row.what << ": written past the row, " << Name(kernels);
      }
    }
}

TEST(PixelRows, RgbToBgraSwapsAndSetsAlphaAtEveryWidthWithoutWritingPastTheRow) {
  std::mt19937 random(11);
  // The vector form reads sixteen bytes for twelve, so short rows and every remainder
  // of eight around its last step are tried.
  for (int32_t width = 0; width <= 41; ++width) {
    std::vector<uint8_t> rgb(size_t(width) * 3);
    for (uint8_t& b : rgb) b = uint8_t(random());
    std::vector<uint8_t> expected(size_t(width) * 4);
    for (int32_t x = 0; x < width; ++x) {
      expected[size_t(x) * 4 + 0] = rgb[size_t(x) * 3 + 2];
      expected[size_t(x) * 4 + 1] = rgb[size_t(x) * 3 + 1];
      expected[size_t(x) * 4 + 2] = rgb[size_t(x) * 3 + 0];
      expected[size_t(x) * 4 + 3] = 255;
    }
    for (RowKernels kernels : AvailableKernels()) {
      std::vector<uint8_t> out(expected.size() + 4, 0xAB);
      qp::graphics::RgbRowToBgra(rgb.data(), out.data(), width, kernels);
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 4), expected) << width << " pixels, " << Name(kernels);
      EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), std::vector<uint8_t>(4, 0xAB))
          << width << " pixels: written past the row, " << Name(kernels);
    }
  }
}

TEST(PixelRows, OpaqueQuadsAreCopiedUpToTheFirstGroupOfFourWithTransparency) {
  for (const Row& row : Rows())
    for (int32_t from : {0, 1, 3}) {
      const int32_t width = row.Width();
      if (from > width) continue;
      int32_t stop = from;
      auto opaqueAt = [&](int32_t x) { return row.rgba[size_t(x) * 4 + 3] == 255; };
      while (stop + 4 <= width && opaqueAt(stop) && opaqueAt(stop + 1) && opaqueAt(stop + 2) && opaqueAt(stop + 3))
        stop += 4;
      std::vector<uint8_t> expected(row.rgba.size(), 0xCD);
      std::copy(row.rgba.begin() + from * 4, row.rgba.begin() + stop * 4, expected.begin() + from * 4);
      for (RowKernels kernels : AvailableKernels()) {
        std::vector<uint8_t> dst(row.rgba.size(), 0xCD);
        const int32_t got = qp::graphics::CopyOpaqueQuads(dst.data(), row.rgba.data(), from, width, kernels);
        const std::string label = row.what + ", from " + std::to_string(from) + ", " + Name(kernels);
        EXPECT_EQ(got, stop) << label;
        EXPECT_EQ(dst, expected) << label;
      }
    }
}

// The filters as the PNG format defines them, a byte at a time, for the kernels to equal.
void ReferenceUnfilter(uint8_t filter, std::vector<uint8_t>& row, const std::vector<uint8_t>& prior, size_t bpp) {
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    int predictor = 0;
    if (filter == 1) predictor = a;
    if (filter == 2) predictor = b;
    if (filter == 3) predictor = (a + b) / 2;
    if (filter == 4) {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    row[i] = uint8_t(row[i] + predictor);
  }
}

// Every filter type, through each kernel, byte for byte the same as the definition:
// 1 to 8 bytes a pixel (the vector forms take 3 and 4), widths around the vector
// sizes and a page's, bytes of any value and bytes from a few values (Paeth's ties,
// sums that wrap), the row above zeros (the first row) or not; nothing written past
// the row.
TEST(PixelRows, UnfilterEqualsTheDefinitionForEveryFilterWidthAndPixelSize) {
  std::mt19937 random(11);
  const uint8_t few[] = {0, 1, 2, 127, 128, 254, 255};
  for (size_t bpp : {1, 2, 3, 4, 6, 8})
    for (size_t width : {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1020})
      for (int values = 0; values < 3; ++values)
        for (uint8_t filter = 0; filter <= 5; ++filter) {
          const size_t size = width * bpp;
          std::vector<uint8_t> row(size), prior(size);
          for (size_t i = 0; i < size; ++i) {
            row[i] = values == 0 ? uint8_t(random()) : few[random() % sizeof few];
            prior[i] = values == 2 ? 0 : values == 0 ? uint8_t(random()) : few[random() % sizeof few];
          }
          std::vector<uint8_t> expected = row;
          if (filter <= 4) ReferenceUnfilter(filter, expected, prior, bpp);
          const std::string what = "filter " + std::to_string(filter) + ", " + std::to_string(bpp) + " bytes a pixel, " +
                                   std::to_string(width) + " pixels, " +
                                   (values == 0 ? "any bytes" : values == 1 ? "few values" : "zeros above");
          for (RowKernels kernels : AvailableKernels()) {
            std::vector<uint8_t> out = row;
            out.push_back(0xAB);  // a byte past the row
            qp::graphics::UnfilterRow(filter, out.data(), prior.data(), size, bpp, kernels);
            EXPECT_EQ(out.back(), 0xAB) << what << ": written past the row, " << Name(kernels);
            out.pop_back();
            ASSERT_EQ(out, expected) << what << ", " << Name(kernels);
          }
        }
}

// Rows of RGBA split into colour and alpha, through each kernel, as the definition says:
// gray rows (with a pixel that is not gray at every place a group can break at), rows
// of colour, opaque or with an alpha below 255 anywhere; nothing written past the row.
TEST(PixelRows, SplitRgbaRowGivesGrayOrRgbAndAlphaAndSaysWhereARowIsNotGray) {
  std::mt19937 random(5);
  struct Case {
    std::string what;
    std::vector<uint8_t> rgba;
  };
  std::vector<Case> cases;
  for (int32_t width : {0, 1, 7, 8, 9, 10, 11, 16, 17, 18, 31, 33, 2550}) {
    auto gray = [&](bool opaque) {
      std::vector<uint8_t> rgba(size_t(width) * 4);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t v = uint8_t(random());
        rgba[size_t(x) * 4] = rgba[size_t(x) * 4 + 1] = rgba[size_t(x) * 4 + 2] = v;
        rgba[size_t(x) * 4 + 3] = opaque ? 255 : uint8_t(random() % 2 ? 255 : random());
      }
      return rgba;
    };
    const std::string w = std::to_string(width) + " pixels";
    cases.push_back({"gray, opaque, " + w, gray(true)});
    cases.push_back({"gray, any alpha, " + w, gray(false)});
    for (int32_t at = 0; at < std::min(width, 20); ++at)
      for (int channel : {0, 1, 2}) {
        std::vector<uint8_t> rgba = gray(true);
        rgba[size_t(at) * 4 + size_t(channel)] ^= 1;
        cases.push_back({"gray but channel " + std::to_string(channel) + " at " + std::to_string(at) + ", " + w, rgba});
      }
    for (int32_t at = 0; at < std::min(width, 20); ++at) {
      std::vector<uint8_t> rgba = gray(true);
      rgba[size_t(at) * 4 + 3] = 254;
      cases.push_back({"gray, alpha 254 at " + std::to_string(at) + ", " + w, rgba});
    }
    std::vector<uint8_t> colour(size_t(width) * 4);
    for (uint8_t& b : colour) b = uint8_t(random());
    cases.push_back({"any colour and alpha, " + w, colour});
  }
  for (const Case& c : cases) {
    const int32_t width = int32_t(c.rgba.size() / 4);
    for (bool gray : {true, false}) {
      std::vector<uint8_t> expectedColor, expectedAlpha;
      bool isGray = true, expectedOpaque = true;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = &c.rgba[size_t(x) * 4];
        isGray &= p[0] == p[1] && p[0] == p[2];
        if (gray)
          expectedColor.push_back(p[0]);
        else
          expectedColor.insert(expectedColor.end(), p, p + 3);
        expectedAlpha.push_back(p[3]);
        expectedOpaque &= p[3] == 255;
      }
      for (RowKernels kernels : AvailableKernels()) {
        std::vector<uint8_t> color(expectedColor.size() + 16, 0xAB), alpha(size_t(width) + 16, 0xAB);
        bool opaque = true;
        const bool ok =
            qp::graphics::SplitRgbaRow(c.rgba.data(), width, gray, color.data(), alpha.data(), opaque, kernels);
        const std::string what = c.what + (gray ? ", as gray, " : ", as RGB, ") + Name(kernels);
        EXPECT_EQ(ok, !gray || isGray) << what;
        EXPECT_EQ(std::vector<uint8_t>(color.end() - 16, color.end()), std::vector<uint8_t>(16, 0xAB)) << what;
        EXPECT_EQ(std::vector<uint8_t>(alpha.end() - 16, alpha.end()), std::vector<uint8_t>(16, 0xAB)) << what;
        if (!ok) continue;
        EXPECT_EQ(std::vector<uint8_t>(color.begin(), color.end() - 16), expectedColor) << what;
        EXPECT_EQ(std::vector<uint8_t>(alpha.begin(), alpha.end() - 16), expectedAlpha) << what;
        EXPECT_EQ(opaque, expectedOpaque) << what;
      }
    }
  }
}

}  // namespace
