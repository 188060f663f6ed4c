// Stand-in internal: the pixels of a texture kept as they were at a moment, for the
// preview package target (texture_memory.cpp makes and keeps them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qp::graphics {

// The pixels of a texture as they were when captured, kept without a copy: before the
// texture's pixels are used again (ReadyTexturePixels, DiscardTexturePixels) they are
// copied for the capture, and when the texture is destroyed its memory stays with the
// capture until that goes too. A preview keeps each delivered page this way, and a
// document does not draw into a page's surface again once it has delivered it.
class TextureCapture {
 public:
  TextureCapture(void* data, size_t bytes, int width, int height, int stride)
      : data_(data), bytes_(bytes), width_(width), height_(height), stride_(stride) {}
  ~TextureCapture();
  TextureCapture(const TextureCapture&) = delete;
  TextureCapture& operator=(const TextureCapture&) = delete;

  uint32_t Width() const { return uint32_t(width_); }
  uint32_t Height() const { return uint32_t(height_); }
  // Copies the pixels into bgra (width * 4 bytes a row, no padding); empty when memory
  // for the capture's own copy ran out.
  void CopyTo(std::vector<uint8_t>& bgra) const;

 private:
  friend struct CaptureAccess;
  mutable std::mutex lock_;
  void* data_;    // the texture's memory, or the capture's own
  size_t bytes_;
  bool owned_ = false;  // data_ is the capture's: back to the pool when it goes
  int width_, height_, stride_;
};

}  // namespace qp::graphics
