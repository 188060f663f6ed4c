// Stand-in internal: the imaging factory's format converter between the 32-bit BGRA
// formats, straight and premultiplied.
#pragma once

#include <memory>

#include "platform/com/runtime_class.h"
#include "platform/graphics/png_decoder.h"
#include "platform/graphics/wincodec.h"

namespace qp::graphics {

class FormatConverter final : public RuntimeClass<IWICFormatConverter> {
 public:
  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pixelFormat) override;
  HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override;
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override;
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override;
  HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dstFormat,
                                       WICBitmapDitherType dither, IWICPalette* palette, double alphaThresholdPercent,
                                       WICBitmapPaletteType paletteTranslate) override;
  HRESULT STDMETHODCALLTYPE CanConvert(REFWICPixelFormatGUID srcPixelFormat, REFWICPixelFormatGUID dstPixelFormat,
                                       BOOL* canConvert) override;

  // The PNG file this converter decodes from when its source is a PNG frame (whose
  // pixels are straight BGRA), or null.
  std::shared_ptr<const PngFile> PngSource() const;

 private:
  ComPtr<IWICBitmapSource> source_;
  WICPixelFormatGUID sourceFormat_{};
  WICPixelFormatGUID format_{};
};

}  // namespace qp::graphics
