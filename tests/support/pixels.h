// Colours and pixels as tests compare them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qp_test {

struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 160, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgra;  // premultiplied, width * 4 bytes a row
  Rgb At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    return Rgb{p[2], p[1], p[0]};
  }
};

// True when the pixel is within tolerance of the colour on each channel.
inline bool Near(Rgb actual, Rgb expected, int tolerance = 8) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

}  // namespace qp_test
