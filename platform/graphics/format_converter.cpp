#include "platform/graphics/format_converter.h"

#include "platform/com/fault.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/png_decoder.h"

namespace qp::graphics {
namespace {

bool IsBgra32(const GUID& format) {
  return format == GUID_WICPixelFormat32bppBGRA || format == GUID_WICPixelFormat32bppPBGRA;
}

void PremultiplyRow(uint8_t* p, INT width) {
  for (INT x = 0; x < width; ++x, p += 4) {
    const uint32_t a = p[3];
    if (a == 255) continue;
    p[0] = MulDiv255(p[0], a);
    p[1] = MulDiv255(p[1], a);
    p[2] = MulDiv255(p[2], a);
  }
}

void UnpremultiplyRow(uint8_t* p, INT width) {
  for (INT x = 0; x < width; ++x, p += 4) {
    const uint32_t a = p[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) p[c] = a ? uint8_t(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a)) : 0;
  }
}

}  // namespace

HRESULT FormatConverter::GetSize(UINT* width, UINT* height) {
  if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
  return source_->GetSize(width, height);
}

HRESULT FormatConverter::GetPixelFormat(WICPixelFormatGUID* pixelFormat) {
  if (!pixelFormat) return E_INVALIDARG;
  if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
  *pixelFormat = format_;
  return S_OK;
}

HRESULT FormatConverter::GetResolution(double* dpiX, double* dpiY) {
  if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
  return source_->GetResolution(dpiX, dpiY);
}

HRESULT FormatConverter::CopyPalette(IWICPalette*) { return WINCODEC_ERR_PALETTEUNAVAILABLE; }

HRESULT FormatConverter::CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
  UINT width = 0, height = 0;
  if (HRESULT hr = source_->GetSize(&width, &height); FAILED(hr)) return hr;
  WICRect r{};
  if (HRESULT hr = CheckCopyRect(rect, width, height, 4, stride, bufferSize, buffer, r); FAILED(hr)) return hr;
  if (r.Width == 0 || r.Height == 0) return S_OK;
  const bool premultiply = format_ == GUID_WICPixelFormat32bppPBGRA && sourceFormat_ == GUID_WICPixelFormat32bppBGRA;
  const bool unpremultiply = format_ == GUID_WICPixelFormat32bppBGRA && sourceFormat_ == GUID_WICPixelFormat32bppPBGRA;

  // A PNG frame hands over each row as it is decoded; converting it at once keeps the
  // work in cache instead of making a second pass over the whole image.
  if (auto png = PngSource()) return DecodePngToBgra(*png, r, premultiply, stride, buffer);
  if (HRESULT hr = source_->CopyPixels(&r, stride, bufferSize, buffer); FAILED(hr)) return hr;
  for (INT y = 0; y < r.Height; ++y) {
    if (premultiply) PremultiplyRow(buffer + size_t(y) * stride, r.Width);
    if (unpremultiply) UnpremultiplyRow(buffer + size_t(y) * stride, r.Width);
  }
  return S_OK;
}

std::shared_ptr<const PngFile> FormatConverter::PngSource() const {
  auto* frame = dynamic_cast<PngFrame*>(source_.Get());
  return frame ? frame->File() : nullptr;
}

HRESULT FormatConverter::Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dstFormat,
                                    WICBitmapDitherType dither, IWICPalette* palette, double alphaThresholdPercent,
                                    WICBitmapPaletteType paletteTranslate) {
  if (HRESULT hr = fault::Check("IWICFormatConverter::Initialize"); FAILED(hr)) return hr;
  if (!source) return E_INVALIDARG;
  if (source_) return WINCODEC_ERR_WRONGSTATE;
  WICPixelFormatGUID sourceFormat{};
  if (HRESULT hr = source->GetPixelFormat(&sourceFormat); FAILED(hr)) return hr;
  if (!IsBgra32(sourceFormat) || !IsBgra32(dstFormat)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  source_ = source;
  sourceFormat_ = sourceFormat;
  format_ = dstFormat;
  return S_OK;
}

HRESULT FormatConverter::CanConvert(REFWICPixelFormatGUID srcPixelFormat, REFWICPixelFormatGUID dstPixelFormat,
                                    BOOL* canConvert) {
  if (!canConvert) return E_INVALIDARG;
  *canConvert = IsBgra32(srcPixelFormat) && IsBgra32(dstPixelFormat);
  return S_OK;
}

}  // namespace qp::graphics
