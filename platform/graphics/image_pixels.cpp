#include "platform/graphics/image_pixels.h"

#include <new>

#include "platform/graphics/format_converter.h"
#include "platform/graphics/wic_bitmap.h"

namespace qp::graphics {

ImagePixels::ImagePixels(std::shared_ptr<const PixelBuffer> pixels, bool premultiplied)
    : width_(pixels->width), height_(pixels->height), premultiplied_(premultiplied), pixels_(std::move(pixels)) {}

ImagePixels::ImagePixels(std::shared_ptr<const PngFile> png, bool premultiplied)
    : png_(std::move(png)), width_(png_->width), height_(png_->height), premultiplied_(premultiplied) {}

HRESULT ImagePixels::Get(std::shared_ptr<const PixelBuffer>& pixels) {
  std::lock_guard guard(lock_);
  if (!pixels_ && SUCCEEDED(error_)) {
    std::shared_ptr<PixelBuffer> decoded = PixelBuffer::Allocate(width_, height_);
    error_ = !decoded ? E_OUTOFMEMORY
                      : DecodePngToBgra(*png_, WICRect{0, 0, INT(width_), INT(height_)}, premultiplied_,
                                        decoded->stride, decoded->data.get());
    if (SUCCEEDED(error_)) pixels_ = std::move(decoded);
  }
  pixels = pixels_;
  return error_;
}

HRESULT TakePixels(IWICBitmapSource* source, const WICPixelFormatGUID& format, std::shared_ptr<ImagePixels>& pixels) {
  try {
    if (auto* ours = dynamic_cast<WicBitmap*>(source)) {
      pixels = ours->Pixels();
      return S_OK;
    }
    std::shared_ptr<const PngFile> png;
    if (auto* frame = dynamic_cast<PngFrame*>(source)) png = frame->File();
    if (auto* converter = dynamic_cast<FormatConverter*>(source)) png = converter->PngSource();
    if (png) {
      if (FAILED(png->chunks)) return png->chunks;
      pixels = std::make_shared<ImagePixels>(std::move(png), format == GUID_WICPixelFormat32bppPBGRA);
      return S_OK;
    }
    UINT width = 0, height = 0;
    if (HRESULT hr = source->GetSize(&width, &height); FAILED(hr)) return hr;
    if (width == 0 || height == 0) return E_INVALIDARG;
    std::shared_ptr<PixelBuffer> copy = PixelBuffer::Allocate(width, height);
    if (!copy) return E_OUTOFMEMORY;
    if (HRESULT hr = source->CopyPixels(nullptr, copy->stride, copy->stride * copy->height, copy->data.get()); FAILED(hr))
      return hr;
    pixels = std::make_shared<ImagePixels>(std::move(copy), format == GUID_WICPixelFormat32bppPBGRA);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace qp::graphics
