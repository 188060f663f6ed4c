#include "platform/graphics/pixel_buffer.h"

#include <new>

namespace qp::graphics {

std::shared_ptr<PixelBuffer> PixelBuffer::Allocate(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > (UINT32_MAX / 4)) return nullptr;
  const uint64_t bytes = uint64_t(width) * 4 * height;
  if (bytes > SIZE_MAX / 2) return nullptr;
  auto buffer = std::shared_ptr<PixelBuffer>(new (std::nothrow) PixelBuffer);
  if (!buffer) return nullptr;
  // Not value-initialised: every user fills all rows before anyone reads them.
  buffer->data.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
  if (!buffer->data) return nullptr;
  buffer->width = width;
  buffer->height = height;
  buffer->stride = width * 4;
  return buffer;
}

}  // namespace qp::graphics
