#include "platform/graphics/texture2d.h"

#include "platform/graphics/texture_memory.h"

namespace qp::graphics {

Texture2D::Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, cairo_surface_t* pixels)
    : device_(device), desc_(desc), pixels_(pixels) {}

Texture2D::~Texture2D() { cairo_surface_destroy(pixels_); }

cairo_surface_t* Texture2D::Pixels() const {
  ReadyTexturePixels(pixels_);
  return pixels_;
}

void Texture2D::GetDevice(ID3D11Device** device) {
  if (!device) return;
  *device = device_.Get();
  device_->AddRef();
}

void Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
  if (desc) *desc = desc_;
}

HRESULT Texture2D::GetParent(REFIID riid, void** parent) { return GetDevice(riid, parent); }

HRESULT Texture2D::GetDevice(REFIID riid, void** device) {
  if (!device) return E_POINTER;
  return device_->QueryInterface(riid, device);
}

HRESULT Texture2D::GetDesc(DXGI_SURFACE_DESC* desc) {
  if (!desc) return E_POINTER;
  *desc = DXGI_SURFACE_DESC{desc_.Width, desc_.Height, desc_.Format, desc_.SampleDesc};
  return S_OK;
}

Texture2D* Texture2D::FromSurface(IDXGISurface* surface) {
  return surface ? dynamic_cast<Texture2D*>(surface) : nullptr;
}

}  // namespace qp::graphics
