// DXGI: pixel formats, the device and adapter objects, and the surface of a texture.
#pragma once

#ifdef _WIN32
#include <dxgi.h>
#else

#include "platform/com/unknown.h"

enum DXGI_FORMAT : UINT {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R8G8B8A8_UNORM = 28,
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
  DXGI_FORMAT_B8G8R8X8_UNORM = 88,
};

struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};

struct DXGI_SURFACE_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};

#define DXGI_ERROR_INVALID_CALL QP_HR(0x887A0001)
#define DXGI_ERROR_UNSUPPORTED QP_HR(0x887A0004)
#define DXGI_ERROR_DEVICE_REMOVED QP_HR(0x887A0005)

struct IDXGIObject : IUnknown {
  QP_IID(0xAEC22FB8, 0x76F3, 0x4639, 0x9B, 0xE0, 0x28, 0xEB, 0x43, 0xA6, 0x7A, 0x2E)
  // The object that made this one (the device for a surface), for riid.
  virtual HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) = 0;

 protected:
  ~IDXGIObject() = default;
};

struct IDXGIAdapter : IDXGIObject {
  QP_IID(0x2411E7E1, 0x12AC, 0x4CCF, 0xBD, 0x14, 0x97, 0x98, 0xE8, 0x53, 0x4D, 0xC0)
 protected:
  ~IDXGIAdapter() = default;
};

struct IDXGIDevice : IDXGIObject {
  QP_IID(0x54EC77FA, 0x1377, 0x44E6, 0x8C, 0x32, 0x88, 0xFD, 0x5F, 0x44, 0xC8, 0x4C)
  virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) = 0;

 protected:
  ~IDXGIDevice() = default;
};

struct IDXGIDeviceSubObject : IDXGIObject {
  QP_IID(0x3D3E0379, 0xF9DE, 0x4D58, 0xBB, 0x6C, 0x18, 0xD6, 0x29, 0x92, 0xF1, 0xA6)
  virtual HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) = 0;

 protected:
  ~IDXGIDeviceSubObject() = default;
};

// The 2D surface view of a texture, answered by ID3D11Texture2D's QueryInterface.
struct IDXGISurface : IDXGIDeviceSubObject {
  QP_IID(0xCAFCB56C, 0x6AC3, 0x4889, 0xBF, 0x47, 0x9E, 0x23, 0xBB, 0xD2, 0x60, 0xEC)
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* desc) = 0;

 protected:
  ~IDXGISurface() = default;
};

#endif  // _WIN32
