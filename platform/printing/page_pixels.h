// Stand-in internal: the pixels of a preview page the document delivered to the preview
// package target, read from the surface it drew into. One seam with a side per build:
// page_pixels_standin.cpp reads the stand-in's own textures, testing/component/page_pixels_windows.cpp a
// Direct3D 11 texture through a staging copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct IDXGISurface;

namespace qp::printing {

// A page's pixels as they were when it was delivered, whatever the document does with
// its surface afterwards.
class PagePixels {
 public:
  virtual ~PagePixels() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  // Copies the premultiplied BGRA pixels (width * 4 bytes a row, no padding) into bgra;
  // empty when memory for them ran out.
  virtual void CopyTo(std::vector<uint8_t>& bgra) const = 0;
};

// The surface's pixels now; null when the surface cannot be read (not a texture of the
// build's graphics, or memory runs out).
std::shared_ptr<const PagePixels> CapturePagePixels(IDXGISurface* surface);

}  // namespace qp::printing
