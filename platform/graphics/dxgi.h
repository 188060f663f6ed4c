// DXGI: pixel formats, the device and adapter objects, and the surface of a texture.
#pragma once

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
  QP_IID(0x51470101, 0xD6A1, 0x4E00, 0x8A, 0x01, 0x47, 0x52, 0x41, 0x50, 0x48, 0x01)
  // The object that made this one (the device for a surface), for riid.
  virtual HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) = 0;

 protected:
  ~IDXGIObject() = default;
};

struct IDXGIAdapter : IDXGIObject {
  QP_IID(0x51470102, 0xD6A1, 0x4E00, 0x8A, 0x01, 0x47, 0x52, 0x41, 0x50, 0x48, 0x02)
 protected:
  ~IDXGIAdapter() = default;
};

struct IDXGIDevice : IDXGIObject {
  QP_IID(0x51470103, 0xD6A1, 0x4E00, 0x8A, 0x01, 0x47, 0x52, 0x41, 0x50, 0x48, 0x03)
  virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) = 0;

 protected:
  ~IDXGIDevice() = default;
};

struct IDXGIDeviceSubObject : IDXGIObject {
  QP_IID(0x51470104, 0xD6A1, 0x4E00, 0x8A, 0x01, 0x47, 0x52, 0x41, 0x50, 0x48, 0x04)
  virtual HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) = 0;

 protected:
  ~IDXGIDeviceSubObject() = default;
};

// The 2D surface view of a texture, answered by ID3D11Texture2D's QueryInterface.
struct IDXGISurface : IDXGIDeviceSubObject {
  QP_IID(0x51470105, 0xD6A1, 0x4E00, 0x8A, 0x01, 0x47, 0x52, 0x41, 0x50, 0x48, 0x05)
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* desc) = 0;

 protected:
  ~IDXGISurface() = default;
};
