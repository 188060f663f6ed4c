// Windows Imaging Component: the imaging factory, PNG decoding, pixel format
// conversion and in-memory bitmaps.
#pragma once

#include "platform/com/unknown.h"

typedef GUID WICPixelFormatGUID;
typedef const GUID& REFWICPixelFormatGUID;

// The imaging factory class, for CoCreateInstance (CLSCTX_INPROC_SERVER).
inline constexpr CLSID CLSID_WICImagingFactory2{0x51470301, 0x1C0D, 0x4A00, {0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x01}};

// Pixel formats. Frames of a PNG decoder report 32bppBGRA (straight alpha, 8 bits per
// channel) whatever the file's own colour type and depth.
inline constexpr GUID GUID_WICPixelFormatDontCare{0x51470310, 0x1C0D, 0x4A00, {0x8A, 0x03, 0x50, 0x46, 0x4D, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_WICPixelFormat32bppBGRA{0x51470311, 0x1C0D, 0x4A00, {0x8A, 0x03, 0x50, 0x46, 0x4D, 0x54, 0x00, 0x01}};
inline constexpr GUID GUID_WICPixelFormat32bppPBGRA{0x51470312, 0x1C0D, 0x4A00, {0x8A, 0x03, 0x50, 0x46, 0x4D, 0x54, 0x00, 0x02}};

// Container formats.
inline constexpr GUID GUID_ContainerFormatPng{0x51470320, 0x1C0D, 0x4A00, {0x8A, 0x03, 0x43, 0x4F, 0x4E, 0x54, 0x00, 0x01}};

#define WINCODEC_ERR_WRONGSTATE QP_HR(0x88982F04)
#define WINCODEC_ERR_VALUEOUTOFRANGE QP_HR(0x88982F05)
#define WINCODEC_ERR_NOTINITIALIZED QP_HR(0x88982F0C)
#define WINCODEC_ERR_PALETTEUNAVAILABLE QP_HR(0x88982F45)
#define WINCODEC_ERR_COMPONENTNOTFOUND QP_HR(0x88982F50)
#define WINCODEC_ERR_IMAGESIZEOUTOFRANGE QP_HR(0x88982F51)
#define WINCODEC_ERR_BADIMAGE QP_HR(0x88982F60)
#define WINCODEC_ERR_BADHEADER QP_HR(0x88982F61)
#define WINCODEC_ERR_FRAMEMISSING QP_HR(0x88982F62)
#define WINCODEC_ERR_BADSTREAMDATA QP_HR(0x88982F70)
#define WINCODEC_ERR_STREAMREAD QP_HR(0x88982F72)
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT QP_HR(0x88982F80)
#define WINCODEC_ERR_UNSUPPORTEDOPERATION QP_HR(0x88982F81)
#define WINCODEC_ERR_INSUFFICIENTBUFFER QP_HR(0x88982F8C)

enum WICDecodeOptions {
  WICDecodeMetadataCacheOnDemand = 0,
  WICDecodeMetadataCacheOnLoad = 1,
};

enum WICBitmapDitherType {
  WICBitmapDitherTypeNone = 0,
  WICBitmapDitherTypeSolid = 0,
  WICBitmapDitherTypeOrdered4x4 = 1,
  WICBitmapDitherTypeOrdered8x8 = 2,
  WICBitmapDitherTypeOrdered16x16 = 3,
  WICBitmapDitherTypeErrorDiffusion = 8,
};

enum WICBitmapPaletteType {
  WICBitmapPaletteTypeCustom = 0,
  WICBitmapPaletteTypeMedianCut = 1,
  WICBitmapPaletteTypeFixedBW = 2,
};

enum WICBitmapCreateCacheOption {
  WICBitmapNoCache = 0,
  WICBitmapCacheOnDemand = 1,
  WICBitmapCacheOnLoad = 2,
};

struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// Palettes exist for the argument lists; no operation here needs one.
struct IWICPalette : IUnknown {
  QP_IID(0x51470302, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x02)
 protected:
  ~IWICPalette() = default;
};

struct IWICBitmapSource : IUnknown {
  QP_IID(0x51470303, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x03)
  virtual HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) = 0;
  // rect null copies the whole image. stride is the distance between rows of buffer.
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) = 0;

 protected:
  ~IWICBitmapSource() = default;
};

struct IWICBitmapFrameDecode : IWICBitmapSource {
  QP_IID(0x51470304, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x04)
 protected:
  ~IWICBitmapFrameDecode() = default;
};

struct IWICBitmap : IWICBitmapSource {
  QP_IID(0x51470305, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x05)
 protected:
  ~IWICBitmap() = default;
};

struct IWICFormatConverter : IWICBitmapSource {
  QP_IID(0x51470306, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x06)
  virtual HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dstFormat,
                                               WICBitmapDitherType dither, IWICPalette* palette,
                                               double alphaThresholdPercent, WICBitmapPaletteType paletteTranslate) = 0;
  virtual HRESULT STDMETHODCALLTYPE CanConvert(REFWICPixelFormatGUID srcPixelFormat,
                                               REFWICPixelFormatGUID dstPixelFormat, BOOL* canConvert) = 0;

 protected:
  ~IWICFormatConverter() = default;
};

struct IWICBitmapDecoder : IUnknown {
  QP_IID(0x51470307, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x07)
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* containerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** bitmapFrame) = 0;

 protected:
  ~IWICBitmapDecoder() = default;
};

struct IWICImagingFactory : IUnknown {
  QP_IID(0x51470308, 0x1C0D, 0x4A00, 0x8A, 0x03, 0x47, 0x52, 0x41, 0x50, 0x48, 0x08)
  // desiredAccess is GENERIC_READ (platform/win32/win32.h); vendor may be null.
  virtual HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR filename, const GUID* vendor,
                                                              DWORD desiredAccess, WICDecodeOptions metadataOptions,
                                                              IWICBitmapDecoder** decoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** formatConverter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource* bitmapSource,
                                                           WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;

 protected:
  ~IWICImagingFactory() = default;
};
