// D3D11CreateDevice and the device: textures are pixel buffers in memory, so HARDWARE
// and WARP devices behave alike; the two types exist so that a failing HARDWARE
// device (made to fail through the fault injector) leads callers to their fallback.
#include <cairo.h>

#include <cstring>

#include "platform/com/fault.h"
#include "platform/com/runtime_class.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/texture2d.h"
#include "platform/graphics/texture_memory.h"

namespace qp::graphics {
namespace {

// Direct3D 11's largest 2D texture side.
constexpr UINT kMaxTextureSide = 16384;

class Adapter final : public RuntimeClass<IDXGIAdapter> {
 public:
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return E_NOINTERFACE;
  }
};

class ImmediateContext final : public RuntimeClass<ID3D11DeviceContext> {
 public:
  explicit ImmediateContext(ID3D11Device* device) : device_(device) {}
  void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override {
    if (!device) return;
    *device = device_;
    device_->AddRef();
  }
  // Drawing is immediate in memory: nothing is queued.
  void STDMETHODCALLTYPE Flush() override {}

 private:
  ID3D11Device* device_;  // the device owns this context and outlives it
};

class Device final : public RuntimeClass<ID3D11Device, IDXGIDevice> {
 public:
  explicit Device(D3D_FEATURE_LEVEL level) : level_(level) {}

  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                            ID3D11Texture2D** texture2D) override {
    if (HRESULT hr = fault::Check("ID3D11Device::CreateTexture2D"); FAILED(hr)) return hr;
    if (!desc) return E_INVALIDARG;
    // Only what drawing needs: one mip level, one slice, single-sampled BGRA.
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > kMaxTextureSide || desc->Height > kMaxTextureSide ||
        desc->MipLevels > 1 || desc->ArraySize != 1 || desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM ||
        desc->SampleDesc.Count != 1 || desc->SampleDesc.Quality != 0)
      return E_INVALIDARG;
    if (desc->Usage == D3D11_USAGE_IMMUTABLE && !initialData) return E_INVALIDARG;
    if (!texture2D) return S_FALSE;  // Windows' way of validating a description only
    *texture2D = nullptr;

    cairo_surface_t* pixels = NewTexturePixels(int(desc->Width), int(desc->Height));
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      return E_OUTOFMEMORY;
    }
    if (initialData && initialData->pSysMem) {
      DiscardTexturePixels(pixels);  // every row is written below
      cairo_surface_flush(pixels);
      unsigned char* dst = cairo_image_surface_get_data(pixels);
      int dstStride = cairo_image_surface_get_stride(pixels);
      UINT srcStride = initialData->SysMemPitch ? initialData->SysMemPitch : desc->Width * 4;
      auto src = static_cast<const unsigned char*>(initialData->pSysMem);
      for (UINT y = 0; y < desc->Height; ++y) std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, desc->Width * 4);
      cairo_surface_mark_dirty(pixels);
    }
    D3D11_TEXTURE2D_DESC kept = *desc;
    kept.MipLevels = 1;
    ComPtr<Texture2D> texture = Make<Texture2D>(static_cast<ID3D11Device*>(this), kept, pixels);
    if (!texture) {
      cairo_surface_destroy(pixels);
      return E_OUTOFMEMORY;
    }
    *texture2D = texture.Detach();
    return S_OK;
  }

  D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return level_; }

  void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** immediateContext) override {
    if (!immediateContext) return;
    if (!context_) context_ = Make<ImmediateContext>(static_cast<ID3D11Device*>(this));
    *immediateContext = context_.Get();
    if (context_) context_->AddRef();
  }

  // IDXGIObject / IDXGIDevice
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override {
    if (!parent) return E_POINTER;
    ComPtr<IDXGIAdapter> adapter;
    if (HRESULT hr = GetAdapter(&adapter); FAILED(hr)) return hr;
    return adapter->QueryInterface(riid, parent);
  }
  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    if (!adapter) return E_POINTER;
    ComPtr<Adapter> made = Make<Adapter>();
    if (!made) return E_OUTOFMEMORY;
    *adapter = made.Detach();
    return S_OK;
  }

 private:
  D3D_FEATURE_LEVEL level_;
  ComPtr<ImmediateContext> context_;  // refers back to the device without a reference
};

const char16_t* DriverTypeName(D3D_DRIVER_TYPE type) {
  switch (type) {
    case D3D_DRIVER_TYPE_UNKNOWN: return u"UNKNOWN";
    case D3D_DRIVER_TYPE_HARDWARE: return u"HARDWARE";
    case D3D_DRIVER_TYPE_REFERENCE: return u"REFERENCE";
    case D3D_DRIVER_TYPE_NULL: return u"NULL";
    case D3D_DRIVER_TYPE_SOFTWARE: return u"SOFTWARE";
    case D3D_DRIVER_TYPE_WARP: return u"WARP";
  }
  return u"";
}

}  // namespace
}  // namespace qp::graphics

extern "C" HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software,
                                            UINT flags, const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                            UINT sdkVersion, ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                            ID3D11DeviceContext** immediateContext) {
  using namespace qp::graphics;
  if (device) *device = nullptr;
  if (immediateContext) *immediateContext = nullptr;
  if (HRESULT hr = qp::fault::Check("D3D11CreateDevice", DriverTypeName(driverType)); FAILED(hr)) return hr;
  if (sdkVersion != D3D11_SDK_VERSION) return E_INVALIDARG;
  // An explicit adapter goes with UNKNOWN; without one the driver type chooses.
  if (adapter ? driverType != D3D_DRIVER_TYPE_UNKNOWN : driverType == D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
  if (driverType == D3D_DRIVER_TYPE_SOFTWARE && !software) return E_INVALIDARG;
  if (driverType == D3D_DRIVER_TYPE_REFERENCE || driverType == D3D_DRIVER_TYPE_NULL ||
      driverType == D3D_DRIVER_TYPE_SOFTWARE)
    return DXGI_ERROR_UNSUPPORTED;
  if (featureLevels == nullptr ? featureLevelCount != 0 : featureLevelCount == 0) return E_INVALIDARG;

  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;  // the default list's best level
  if (featureLevels) {
    bool found = false;
    for (UINT i = 0; i < featureLevelCount && !found; ++i) {
      if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_1) {
        level = featureLevels[i];
        found = true;
      }
    }
    if (!found) return E_INVALIDARG;
  }
  if (featureLevel) *featureLevel = level;
  if (!device && !immediateContext) return S_FALSE;  // a capability query only

  qp::ComPtr<Device> made = qp::Make<Device>(level);
  if (!made) return E_OUTOFMEMORY;
  if (immediateContext) made->GetImmediateContext(immediateContext);
  if (device) *device = static_cast<ID3D11Device*>(made.Detach());
  (void)flags;
  return S_OK;
}
