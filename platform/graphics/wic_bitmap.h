// Stand-in internal: an imaging bitmap whose pixels are in memory: decoded, or a PNG
// file's data decoded when pixels are first asked for.
#pragma once

#include <memory>

#include "platform/com/runtime_class.h"
#include "platform/graphics/image_pixels.h"
#include "platform/graphics/wincodec.h"

namespace qp::graphics {

class WicBitmap final : public RuntimeClass<IWICBitmap> {
 public:
  WicBitmap(std::shared_ptr<ImagePixels> pixels, const WICPixelFormatGUID& format, double dpiX, double dpiY)
      : pixels_(std::move(pixels)), format_(format), dpiX_(dpiX), dpiY_(dpiY) {}

  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pixelFormat) override;
  HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override;
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override;
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override;

  // The pixels themselves; they never change, so they may be shared without a copy.
  const std::shared_ptr<ImagePixels>& Pixels() const { return pixels_; }
  const WICPixelFormatGUID& Format() const { return format_; }

 private:
  std::shared_ptr<ImagePixels> pixels_;
  WICPixelFormatGUID format_;
  double dpiX_;
  double dpiY_;
};

}  // namespace qp::graphics
