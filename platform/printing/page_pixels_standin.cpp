// The stand-in's side of the preview capture: its textures keep a captured page
// without a copy until they are used again (texture_capture.h).
#include "platform/graphics/surface_access.h"
#include "platform/printing/page_pixels.h"

namespace qp::printing {
namespace {

class StandInPagePixels final : public PagePixels {
 public:
  explicit StandInPagePixels(std::shared_ptr<const qp::graphics::TextureCapture> capture)
      : capture_(std::move(capture)) {}
  uint32_t Width() const override { return capture_->Width(); }
  uint32_t Height() const override { return capture_->Height(); }
  void CopyTo(std::vector<uint8_t>& bgra) const override { capture_->CopyTo(bgra); }

 private:
  const std::shared_ptr<const qp::graphics::TextureCapture> capture_;
};

}  // namespace

std::shared_ptr<const PagePixels> CapturePagePixels(IDXGISurface* surface) {
  std::shared_ptr<const qp::graphics::TextureCapture> capture = qp::graphics::CaptureSurfacePixels(surface);
  if (!capture) return nullptr;
  try {
    return std::make_shared<StandInPagePixels>(std::move(capture));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qp::printing
