// Direct3D 11: device creation and 2D textures, the part the product calls.
#pragma once

#ifdef _WIN32
#include <d3d11.h>
#else

#include "platform/graphics/dxgi.h"

struct HINSTANCE__;
typedef HINSTANCE__* HMODULE;

enum D3D_DRIVER_TYPE {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100,
};

enum D3D11_CREATE_DEVICE_FLAG {
  D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
  D3D11_CREATE_DEVICE_DEBUG = 0x2,
  D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};

#define D3D11_SDK_VERSION 7u

enum D3D11_USAGE {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG {
  D3D11_BIND_VERTEX_BUFFER = 0x1,
  D3D11_BIND_INDEX_BUFFER = 0x2,
  D3D11_BIND_CONSTANT_BUFFER = 0x4,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_RENDER_TARGET = 0x20,
};

enum D3D11_CPU_ACCESS_FLAG {
  D3D11_CPU_ACCESS_WRITE = 0x10000,
  D3D11_CPU_ACCESS_READ = 0x20000,
};

struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D11_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};

// The SDK's helper: a description from its format and size, every other field defaulted.
struct CD3D11_TEXTURE2D_DESC : D3D11_TEXTURE2D_DESC {
  CD3D11_TEXTURE2D_DESC() = default;
  explicit CD3D11_TEXTURE2D_DESC(const D3D11_TEXTURE2D_DESC& o) : D3D11_TEXTURE2D_DESC(o) {}
  explicit CD3D11_TEXTURE2D_DESC(DXGI_FORMAT format, UINT width, UINT height, UINT arraySize = 1, UINT mipLevels = 0,
                                 UINT bindFlags = D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                                 UINT cpuaccessFlags = 0, UINT sampleCount = 1, UINT sampleQuality = 0,
                                 UINT miscFlags = 0) {
    Width = width;
    Height = height;
    MipLevels = mipLevels;
    ArraySize = arraySize;
    Format = format;
    SampleDesc.Count = sampleCount;
    SampleDesc.Quality = sampleQuality;
    Usage = usage;
    BindFlags = bindFlags;
    CPUAccessFlags = cpuaccessFlags;
    MiscFlags = miscFlags;
  }
};

struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
};

struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
  QP_IID(0x1841E5C8, 0x16B0, 0x489B, 0xBC, 0xC8, 0x44, 0xCF, 0xB0, 0xD5, 0xDE, 0xAE)
  // Gives the device with a reference added.
  virtual void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) = 0;

 protected:
  ~ID3D11DeviceChild() = default;
};

struct ID3D11Resource : ID3D11DeviceChild {
  QP_IID(0xDC8E63F3, 0xD12B, 0x4952, 0xB4, 0x7B, 0x5E, 0x45, 0x02, 0x6A, 0x86, 0x2D)
 protected:
  ~ID3D11Resource() = default;
};

// A 2D texture. Its QueryInterface answers IDXGISurface.
struct ID3D11Texture2D : ID3D11Resource {
  QP_IID(0x6F15AAF2, 0xD208, 0x4E89, 0x9A, 0xB4, 0x48, 0x95, 0x35, 0xD3, 0x4F, 0x9C)
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

 protected:
  ~ID3D11Texture2D() = default;
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
  QP_IID(0xC0BFA96C, 0xE089, 0x44FB, 0x8E, 0xAF, 0x26, 0xF8, 0x79, 0x61, 0x90, 0xDA)
  virtual void STDMETHODCALLTYPE Flush() = 0;

 protected:
  ~ID3D11DeviceContext() = default;
};

// The device. Its QueryInterface answers IDXGIDevice.
struct ID3D11Device : IUnknown {
  QP_IID(0xDB6F6DDB, 0xAC77, 0x4E88, 0x82, 0x53, 0x81, 0x9D, 0xF9, 0xBB, 0xF1, 0x40)
  virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                    const D3D11_SUBRESOURCE_DATA* initialData,
                                                    ID3D11Texture2D** texture2D) = 0;
  virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
  virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** immediateContext) = 0;

 protected:
  ~ID3D11Device() = default;
};

extern "C" {
// Any of device, featureLevel and immediateContext may be null. featureLevels null (with
// count 0) asks for the default levels.
HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                 const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                 ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                 ID3D11DeviceContext** immediateContext);
}

#endif  // _WIN32
