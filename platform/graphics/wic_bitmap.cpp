#include "platform/graphics/wic_bitmap.h"

#include <cstring>

#include "platform/graphics/png_decoder.h"

namespace qp::graphics {

HRESULT WicBitmap::GetSize(UINT* width, UINT* height) {
  if (!width || !height) return E_INVALIDARG;
  *width = pixels_->Width();
  *height = pixels_->Height();
  return S_OK;
}

HRESULT WicBitmap::GetPixelFormat(WICPixelFormatGUID* pixelFormat) {
  if (!pixelFormat) return E_INVALIDARG;
  *pixelFormat = format_;
  return S_OK;
}

HRESULT WicBitmap::GetResolution(double* dpiX, double* dpiY) {
  if (!dpiX || !dpiY) return E_INVALIDARG;
  *dpiX = dpiX_;
  *dpiY = dpiY_;
  return S_OK;
}

HRESULT WicBitmap::CopyPalette(IWICPalette*) { return WINCODEC_ERR_PALETTEUNAVAILABLE; }

HRESULT WicBitmap::CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  WICRect r{};
  if (HRESULT hr = CheckCopyRect(rect, pixels_->Width(), pixels_->Height(), 4, stride, bufferSize, buffer, r); FAILED(hr))
    return hr;
  if (r.Width == 0 || r.Height == 0) return S_OK;
  std::shared_ptr<const PixelBuffer> pixels;
  if (HRESULT hr = pixels_->Get(pixels); FAILED(hr)) return hr;
  for (INT y = 0; y < r.Height; ++y)
    std::memcpy(buffer + size_t(y) * stride, pixels->data.get() + size_t(r.Y + y) * pixels->stride + size_t(r.X) * 4,
                size_t(r.Width) * 4);
  return S_OK;
}

}  // namespace qp::graphics
