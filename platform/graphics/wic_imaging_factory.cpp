// The imaging factory (CLSID_WICImagingFactory2): PNG decoders, format converters and
// bitmaps decoded into memory.
#include <algorithm>

#include "platform/com/activation.h"
#include "platform/com/fault.h"
#include "platform/graphics/format_converter.h"
#include "platform/graphics/image_pixels.h"
#include "platform/graphics/png_decoder.h"
#include "platform/graphics/wic_bitmap.h"
#include "platform/win32/win32.h"

namespace qp::graphics {
namespace {

class ImagingFactory final : public RuntimeClass<IWICImagingFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR filename, const GUID* vendor, DWORD desiredAccess,
                                                      WICDecodeOptions metadataOptions,
                                                      IWICBitmapDecoder** decoder) override {
    if (HRESULT hr = fault::Check("IWICImagingFactory::CreateDecoderFromFilename"); FAILED(hr)) return hr;
    if (!filename || !decoder) return E_INVALIDARG;
    *decoder = nullptr;
    if (desiredAccess & GENERIC_WRITE) return E_INVALIDARG;  // decoders only read
    std::shared_ptr<const PngFile> file;
    if (HRESULT hr = OpenPngFile(filename, file); FAILED(hr)) return hr;
    ComPtr<PngDecoder> made = Make<PngDecoder>(std::move(file));
    if (!made) return E_OUTOFMEMORY;
    *decoder = made.Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** formatConverter) override {
    if (HRESULT hr = fault::Check("IWICImagingFactory::CreateFormatConverter"); FAILED(hr)) return hr;
    if (!formatConverter) return E_INVALIDARG;
    ComPtr<FormatConverter> made = Make<FormatConverter>();
    if (!made) return E_OUTOFMEMORY;
    *formatConverter = made.Detach();
    return S_OK;
  }

  // Every cache option takes the whole source into memory now, so that the pixels never
  // depend on the file again: a PNG's data as it is (checked, decoded when pixels are
  // first asked for), anything else decoded.
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource* bitmapSource, WICBitmapCreateCacheOption option,
                                                   IWICBitmap** bitmap) override {
    if (HRESULT hr = fault::Check("IWICImagingFactory::CreateBitmapFromSource"); FAILED(hr)) return hr;
    if (!bitmapSource || !bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    WICPixelFormatGUID format{};
    if (HRESULT hr = bitmapSource->GetPixelFormat(&format); FAILED(hr)) return hr;
    if (format != GUID_WICPixelFormat32bppBGRA && format != GUID_WICPixelFormat32bppPBGRA)
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    UINT width = 0, height = 0;
    if (HRESULT hr = bitmapSource->GetSize(&width, &height); FAILED(hr)) return hr;
    if (width == 0 || height == 0) return WINCODEC_ERR_BADIMAGE;
    if (uint64_t(width) * height > kMaxImagePixels) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    double dpiX = 96, dpiY = 96;
    bitmapSource->GetResolution(&dpiX, &dpiY);
    std::shared_ptr<ImagePixels> pixels;
    if (HRESULT hr = TakePixels(bitmapSource, format, pixels); FAILED(hr)) return hr;
    ComPtr<WicBitmap> made = Make<WicBitmap>(std::move(pixels), format, dpiX, dpiY);
    if (!made) return E_OUTOFMEMORY;
    *bitmap = made.Detach();
    return S_OK;
  }
};

HRESULT CreateImagingFactory(REFIID riid, void** object) {
  ComPtr<ImagingFactory> factory = Make<ImagingFactory>();
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, object);
}

const activation::ComClassRegistrar registrar(CLSID_WICImagingFactory2, CreateImagingFactory);

}  // namespace
}  // namespace qp::graphics
