// The product's drawing sequences against the stand-in's graphics: devices made as at
// start-up, a page image drawn as for a preview page (onto a texture) and as for a
// print page (into a command list). Shared by the drawing and printing tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/roapi.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/surface_access.h"
#include "platform/graphics/wincodec.h"
#include "platform/win32/win32.h"

struct Devices {
  qp::ComPtr<ID3D11Device> d3d;
  qp::ComPtr<ID2D1Device> d2d;
  qp::ComPtr<ID2D1DeviceContext> context;
  qp::ComPtr<IWICImagingFactory> wic;

  HRESULT Create() {
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    qp::ComPtr<IDXGIDevice> dxgi;
    if (FAILED(hr = d3d.As(&dxgi))) return hr;
    qp::ComPtr<ID2D1Factory1> factory;
    if (FAILED(hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                      reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()))))
      return hr;
    if (FAILED(hr = factory->CreateDevice(dxgi.Get(), &d2d))) return hr;
    if (FAILED(hr = d2d->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context))) return hr;
    return CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
  }
};

struct PageDrawing {
  std::u16string imagePath;
  D2D1_RECT_F imageable;    // the printable area, clipped to
  D2D1_RECT_F destination;  // where the image goes
  bool border = false;
  std::optional<D2D1_RECT_F> source = std::nullopt;  // the part of the image drawn; all of it if not given
};

// The drawing of one page image into whatever target the context has, between
// BeginDraw and EndDraw: decode, convert, cache, clip, draw, border, unclip.
inline HRESULT DrawPageImage(Devices& d, const PageDrawing& page) {
  using qp::ComPtr;
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = d.wic->CreateDecoderFromFilename(page.imagePath.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnLoad, &decoder);
  if (FAILED(hr)) return hr;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(hr = decoder->GetFrame(0, &frame))) return hr;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(hr = d.wic->CreateFormatConverter(&converter))) return hr;
  if (FAILED(hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                        0.0, WICBitmapPaletteTypeCustom)))
    return hr;
  ComPtr<IWICBitmap> wicBitmap;
  if (FAILED(hr = d.wic->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &wicBitmap))) return hr;
  converter.Reset();
  frame.Reset();
  decoder.Reset();
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(hr = d.context->CreateBitmapFromWicBitmap(wicBitmap.Get(), nullptr, &bitmap))) return hr;
  d.context->PushAxisAlignedClip(&page.imageable, D2D1_ANTIALIAS_MODE_ALIASED);
  d.context->DrawBitmap(bitmap.Get(), &page.destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                        page.source ? &*page.source : nullptr, nullptr);
  if (page.border) {
    ComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F black{0, 0, 0, 1};
    if (FAILED(hr = d.context->CreateSolidColorBrush(&black, nullptr, &brush))) {
      d.context->PopAxisAlignedClip();
      return hr;
    }
    const D2D1_RECT_F frame{page.destination.left + 0.5f, page.destination.top + 0.5f, page.destination.right - 0.5f,
                            page.destination.bottom - 0.5f};
    d.context->DrawRectangle(&frame, brush.Get(), 1.0f, nullptr);
  }
  d.context->PopAxisAlignedClip();
  return S_OK;
}

struct PreviewPixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
  // 0xAARRGGBB of pixel (x, y).
  uint32_t At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
};

// A preview page: a texture of the page at scale s (pixels per DIP), a target bitmap
// on its surface at s × 96 dpi, cleared to white, the page image drawn, EndDraw. The
// surface is what the document hands to the preview target.
inline HRESULT DrawPreviewSurface(Devices& d, D2D1_SIZE_F pageSize, float s, const PageDrawing& page,
                                  qp::ComPtr<IDXGISurface>& surface) {
  using qp::ComPtr;
  const CD3D11_TEXTURE2D_DESC desc(DXGI_FORMAT_B8G8R8A8_UNORM, std::max(1u, UINT(std::ceil(pageSize.width * s))),
                                   std::max(1u, UINT(std::ceil(pageSize.height * s))), 1, 1,
                                   D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
  ComPtr<ID3D11Texture2D> texture;
  HRESULT hr = d.d3d->CreateTexture2D(&desc, nullptr, &texture);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = texture.As(&surface))) return hr;
  const D2D1_BITMAP_PROPERTIES1 properties =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), s * 96.0f,
                              s * 96.0f);
  ComPtr<ID2D1Bitmap1> target;
  if (FAILED(hr = d.context->CreateBitmapFromDxgiSurface(surface.Get(), properties, &target))) return hr;
  d.context->SetTarget(target.Get());
  d.context->SetDpi(s * 96.0f, s * 96.0f);
  const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
  d.context->SetTransform(&identity);
  d.context->BeginDraw();
  const D2D1_COLOR_F white{1, 1, 1, 1};
  d.context->Clear(&white);
  hr = DrawPageImage(d, page);
  HRESULT end = d.context->EndDraw(nullptr, nullptr);
  d.context->SetTarget(nullptr);
  if (FAILED(hr)) return hr;
  return end;
}

// The same, read back.
inline HRESULT DrawPreviewPage(Devices& d, D2D1_SIZE_F pageSize, float s, const PageDrawing& page,
                               PreviewPixels& out) {
  qp::ComPtr<IDXGISurface> surface;
  HRESULT hr = DrawPreviewSurface(d, pageSize, s, page, surface);
  if (FAILED(hr)) return hr;
  if (!qp::graphics::ReadSurfacePixels(surface.Get(), out.width, out.height, out.bgra)) return E_FAIL;
  return S_OK;
}

// One print page: a command list as target at 96 dpi, the page image drawn, closed.
inline HRESULT RecordPrintPage(Devices& d, const PageDrawing& page, qp::ComPtr<ID2D1CommandList>& list) {
  ID2D1DeviceContext* c = d.context.Get();
  HRESULT hr = c->CreateCommandList(&list);
  if (FAILED(hr)) return hr;
  c->SetTarget(list.Get());
  c->SetDpi(96, 96);
  const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
  c->SetTransform(&identity);
  c->BeginDraw();
  hr = DrawPageImage(d, page);
  const HRESULT end = c->EndDraw(nullptr, nullptr);
  c->SetTarget(nullptr);
  if (FAILED(hr)) return hr;
  if (FAILED(end)) return end;
  return list->Close();
}
