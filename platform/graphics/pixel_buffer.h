// Stand-in internal: an immutable block of 32-bit pixels shared by the imaging
// bitmaps and the Direct2D bitmaps made from them, so that handing a decoded page
// to Direct2D costs no copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qp::graphics {

struct PixelBuffer {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;  // bytes from one row to the next; width * 4
  std::unique_ptr<uint8_t[]> data;

  // Null when the size overflows or memory runs out.
  static std::shared_ptr<PixelBuffer> Allocate(uint32_t width, uint32_t height);
};

}  // namespace qp::graphics
