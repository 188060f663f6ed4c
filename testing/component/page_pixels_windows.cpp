// The Windows side of the preview capture: the page is the document's Direct3D 11
// texture; it is copied into a staging texture of the same device and mapped, so the
// preview holds the pixels the system's Direct2D drew. The document calls DrawPage while
// it holds its own lock around every use of the device, so the immediate context is not
// shared with another thread here.
#include <d3d11.h>
#include <dxgi.h>

#include <cstring>
#include <new>

#include "platform/com/comptr.h"
#include "platform/printing/page_pixels.h"

namespace qp::printing {
namespace {

class MappedPagePixels final : public PagePixels {
 public:
  MappedPagePixels(uint32_t width, uint32_t height, std::vector<uint8_t> bgra)
      : width_(width), height_(height), bgra_(std::move(bgra)) {}
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  void CopyTo(std::vector<uint8_t>& bgra) const override {
    try {
      bgra = bgra_;
    } catch (const std::bad_alloc&) {
      bgra.clear();
    }
  }

 private:
  const uint32_t width_, height_;
  const std::vector<uint8_t> bgra_;
};

}  // namespace

std::shared_ptr<const PagePixels> CapturePagePixels(IDXGISurface* surface) {
  if (!surface) return nullptr;
  ComPtr<ID3D11Texture2D> texture;
  if (FAILED(surface->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(texture.GetAddressOf()))))
    return nullptr;
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  if (desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc.Width == 0 || desc.Height == 0) return nullptr;
  ComPtr<ID3D11Device> device;
  texture->GetDevice(device.GetAddressOf());
  ComPtr<ID3D11DeviceContext> context;
  device->GetImmediateContext(context.GetAddressOf());

  const CD3D11_TEXTURE2D_DESC stagingDesc(desc.Format, desc.Width, desc.Height, 1, 1, 0, D3D11_USAGE_STAGING,
                                          D3D11_CPU_ACCESS_READ, desc.SampleDesc.Count, desc.SampleDesc.Quality);
  ComPtr<ID3D11Texture2D> staging;
  if (FAILED(device->CreateTexture2D(&stagingDesc, nullptr, staging.GetAddressOf()))) return nullptr;
  context->CopyResource(staging.Get(), texture.Get());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return nullptr;
  std::shared_ptr<const PagePixels> pixels;
  try {
    const size_t row = size_t(desc.Width) * 4;
    std::vector<uint8_t> bgra(row * desc.Height);
    const auto* source = static_cast<const uint8_t*>(mapped.pData);
    for (UINT y = 0; y < desc.Height; ++y) std::memcpy(bgra.data() + y * row, source + size_t(y) * mapped.RowPitch, row);
    pixels = std::make_shared<MappedPagePixels>(desc.Width, desc.Height, std::move(bgra));
  } catch (const std::bad_alloc&) {
  }
  context->Unmap(staging.Get(), 0);
  return pixels;
}

}  // namespace qp::printing
