// Stand-in internal: a Direct3D texture with its DXGI surface face. The texture is a
// premultiplied BGRA pixel buffer; cairo's ARGB32 image surface has exactly that
// memory layout, so Direct2D and cairo draw straight into the texture's pixels.
#pragma once

#include <cairo.h>

#include <bit>

#include "platform/com/runtime_class.h"
#include "platform/graphics/d3d11.h"

static_assert(std::endian::native == std::endian::little, "BGRA textures are cairo ARGB32 words in little-endian order");

namespace qp::graphics {

class Texture2D final : public RuntimeClass<ID3D11Texture2D, IDXGISurface> {
 public:
  // Takes over pixels (an ARGB32 image surface of the description's size).
  Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, cairo_surface_t* pixels);
  ~Texture2D() override;

  // ID3D11DeviceChild
  void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override;
  // ID3D11Texture2D
  void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
  // IDXGIObject
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override;
  // IDXGIDeviceSubObject
  HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) override;
  // IDXGISurface
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* desc) override;

  // The pixels, readied for use (ReadyTexturePixels).
  cairo_surface_t* Pixels() const;
  // The pixels without readying them, for a holder that readies them before its first use.
  cairo_surface_t* PixelsAsIs() const { return pixels_; }
  ID3D11Device* Device() const { return device_.Get(); }

  // The texture behind a surface, or null when the surface is not one of ours.
  static Texture2D* FromSurface(IDXGISurface* surface);

 private:
  ComPtr<ID3D11Device> device_;
  D3D11_TEXTURE2D_DESC desc_;
  cairo_surface_t* pixels_;
};

}  // namespace qp::graphics
