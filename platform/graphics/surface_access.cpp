#include "platform/graphics/surface_access.h"

#include <cstring>

#include "platform/graphics/texture2d.h"
#include "platform/graphics/texture_memory.h"

namespace qp::graphics {

bool ReadSurfacePixels(IDXGISurface* surface, uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra) {
  Texture2D* texture = Texture2D::FromSurface(surface);
  if (!texture) return false;
  cairo_surface_t* pixels = texture->Pixels();
  cairo_surface_flush(pixels);
  const int w = cairo_image_surface_get_width(pixels);
  const int h = cairo_image_surface_get_height(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  width = uint32_t(w);
  height = uint32_t(h);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (bgra.capacity() / 2 > bytes) std::vector<uint8_t>().swap(bgra);  // a much smaller page keeps no large buffer
  bgra.resize(bytes);
  // ARGB32 is stored native-endian, which on little-endian machines is B, G, R, A.
  for (int y = 0; y < h; ++y) std::memcpy(bgra.data() + size_t(y) * size_t(w) * 4, data + size_t(y) * size_t(stride), size_t(w) * 4);
  return true;
}

std::shared_ptr<const TextureCapture> CaptureSurfacePixels(IDXGISurface* surface) {
  Texture2D* texture = Texture2D::FromSurface(surface);
  if (!texture) return nullptr;
  cairo_surface_t* pixels = texture->PixelsAsIs();
  cairo_surface_flush(pixels);
  return CaptureTexturePixels(pixels);
}

}  // namespace qp::graphics
