// The graphics devices the document source creates (Direct3D with the software
// fallback, Direct2D device and context, the WIC factory), for benchmarks that make
// the same platform calls one by one.
#pragma once

#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/roapi.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/dxgi.h"
#include "platform/graphics/wincodec.h"
#include "platform/win32/win32.h"

namespace qp_bench {

class GraphicsDevices {
 public:
  bool Init() {
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                 nullptr, 0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr)) &&
        FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                 0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr)))
      return false;
    qp::ComPtr<IDXGIDevice> dxgi;
    qp::ComPtr<ID2D1Factory1> factory;
    return SUCCEEDED(d3d.As(&dxgi)) &&
           SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr, &factory)) &&
           SUCCEEDED(factory->CreateDevice(dxgi.Get(), &device)) &&
           SUCCEEDED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)) &&
           SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IWICImagingFactory), &wic));
  }

  // The page image decoded in full as premultiplied BGRA, as DrawPageImage decodes it.
  bool Decode(const std::u16string& file, qp::ComPtr<IWICBitmap>& decoded) {
    qp::ComPtr<IWICBitmapDecoder> decoder;
    qp::ComPtr<IWICBitmapFrameDecode> frame;
    qp::ComPtr<IWICFormatConverter> converter;
    return SUCCEEDED(wic->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                    &decoder)) &&
           SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(wic->CreateFormatConverter(&converter)) &&
           SUCCEEDED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                           nullptr, 0.0, WICBitmapPaletteTypeCustom)) &&
           SUCCEEDED(wic->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &decoded));
  }

  // A Direct2D target bitmap over a new texture of that size, at 96 dpi, as MakePage
  // makes its preview surface.
  bool TargetBitmap(uint32_t width, uint32_t height, qp::ComPtr<ID2D1Bitmap1>& target) {
    const CD3D11_TEXTURE2D_DESC desc(DXGI_FORMAT_B8G8R8A8_UNORM, width, height, 1, 1,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    qp::ComPtr<ID3D11Texture2D> texture;
    qp::ComPtr<IDXGISurface> surface;
    const D2D1_BITMAP_PROPERTIES1 properties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    return SUCCEEDED(d3d->CreateTexture2D(&desc, nullptr, &texture)) && SUCCEEDED(texture.As(&surface)) &&
           SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), properties, &target));
  }

  qp::ComPtr<ID3D11Device> d3d;
  qp::ComPtr<ID2D1Device> device;
  qp::ComPtr<ID2D1DeviceContext> context;
  qp::ComPtr<IWICImagingFactory> wic;
};

}  // namespace qp_bench
