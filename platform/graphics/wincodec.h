// Windows Imaging Component: the imaging factory, PNG decoding, pixel format
// conversion and in-memory bitmaps.
#pragma once

#ifdef _WIN32
#include <wincodec.h>
#else

#include "platform/com/unknown.h"

typedef GUID WICPixelFormatGUID;
typedef const GUID& REFWICPixelFormatGUID;

// The imaging factory class, for CoCreateInstance (CLSCTX_INPROC_SERVER).
inline constexpr CLSID CLSID_WICImagingFactory2{0x317D06E8, 0x5F24, 0x433D, {0xBD, 0xF7, 0x79, 0xCE, 0x68, 0xD8, 0xAB, 0xC2}};

// Pixel formats. Frames of a PNG decoder report 32bppBGRA (straight alpha, 8 bits per
// channel) whatever the file's own colour type and depth.
inline constexpr GUID GUID_WICPixelFormatDontCare{0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x00}};
inline constexpr GUID GUID_WICPixelFormat32bppBGRA{0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0F}};
inline constexpr GUID GUID_WICPixelFormat32bppPBGRA{0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x10}};

// Container formats.
inline constexpr GUID GUID_ContainerFormatPng{0x1B7CFAF4, 0x713F, 0x473C, {0xBB, 0xCD, 0x61, 0x37, 0x42, 0x5F, 0xAE, 0xAF}};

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

typedef UINT32 WICColor;

struct IWICBitmapSource;

// Palettes exist for the argument lists; no operation here needs one, and the stand-in
// makes none.
struct IWICPalette : IUnknown {
  QP_IID(0x00000040, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
  virtual HRESULT STDMETHODCALLTYPE InitializePredefined(WICBitmapPaletteType paletteType,
                                                         BOOL addTransparentColor) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeCustom(WICColor* colors, UINT colorCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeFromBitmap(IWICBitmapSource* surface, UINT colorCount,
                                                         BOOL addTransparentColor) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitializeFromPalette(IWICPalette* palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetType(WICBitmapPaletteType* paletteType) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColorCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColors(UINT colorCount, WICColor* colors, UINT* actualColors) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsBlackWhite(BOOL* isBlackWhite) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsGrayscale(BOOL* isGrayscale) = 0;
  virtual HRESULT STDMETHODCALLTYPE HasAlpha(BOOL* hasAlpha) = 0;

 protected:
  ~IWICPalette() = default;
};

struct IWICBitmapSource : IUnknown {
  QP_IID(0x00000120, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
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
  QP_IID(0x3B16811B, 0x6A43, 0x4EC9, 0xA8, 0x13, 0x3D, 0x93, 0x0C, 0x13, 0xB9, 0x40)
 protected:
  ~IWICBitmapFrameDecode() = default;
};

struct IWICBitmap : IWICBitmapSource {
  QP_IID(0x00000121, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
 protected:
  ~IWICBitmap() = default;
};

struct IWICFormatConverter : IWICBitmapSource {
  QP_IID(0x00000301, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
  virtual HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dstFormat,
                                               WICBitmapDitherType dither, IWICPalette* palette,
                                               double alphaThresholdPercent, WICBitmapPaletteType paletteTranslate) = 0;
  virtual HRESULT STDMETHODCALLTYPE CanConvert(REFWICPixelFormatGUID srcPixelFormat,
                                               REFWICPixelFormatGUID dstPixelFormat, BOOL* canConvert) = 0;

 protected:
  ~IWICFormatConverter() = default;
};

struct IWICBitmapDecoder : IUnknown {
  QP_IID(0x9EDDE9E7, 0x8DEE, 0x47EA, 0x99, 0xDF, 0xE6, 0xFA, 0xF2, 0xED, 0x44, 0xBF)
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* containerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** bitmapFrame) = 0;

 protected:
  ~IWICBitmapDecoder() = default;
};

struct IWICImagingFactory : IUnknown {
  QP_IID(0xEC5EC8A9, 0xC395, 0x4314, 0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70)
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

#endif  // _WIN32
