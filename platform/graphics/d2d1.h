// Direct2D 1.1: the factory, devices, the device context, bitmaps, command lists,
// solid brushes and the print control, the part the product calls. Helpers in the
// D2D1 namespace are header-only, as on Windows.
#pragma once

#ifdef _WIN32
#include <d2d1_1.h>
#include <d2d1_1helper.h>
#else

// The methods declared keep the SDK's relative order and signatures (default
// arguments included); the Windows build uses the SDK's own header.

#include "platform/com/unknown.h"
#include "platform/graphics/dxgi.h"
#include "platform/graphics/wincodec.h"

// Defined by the print system (platform/printing); only passed through here.
struct IPrintDocumentPackageTarget;

typedef UINT64 D2D1_TAG;

struct D2D_POINT_2F {
  FLOAT x;
  FLOAT y;
};
struct D2D_SIZE_F {
  FLOAT width;
  FLOAT height;
};
struct D2D_SIZE_U {
  UINT32 width;
  UINT32 height;
};
struct D2D_RECT_F {
  FLOAT left;
  FLOAT top;
  FLOAT right;
  FLOAT bottom;
};
struct D2D_MATRIX_3X2_F {
  FLOAT _11, _12;
  FLOAT _21, _22;
  FLOAT _31, _32;
};
struct D2D_MATRIX_4X4_F {
  FLOAT _11, _12, _13, _14;
  FLOAT _21, _22, _23, _24;
  FLOAT _31, _32, _33, _34;
  FLOAT _41, _42, _43, _44;
};
struct D3DCOLORVALUE {
  FLOAT r;
  FLOAT g;
  FLOAT b;
  FLOAT a;
};

typedef D2D_POINT_2F D2D1_POINT_2F;
typedef D2D_SIZE_F D2D1_SIZE_F;
typedef D2D_SIZE_U D2D1_SIZE_U;
typedef D2D_RECT_F D2D1_RECT_F;
typedef D2D_MATRIX_3X2_F D2D1_MATRIX_3X2_F;
typedef D2D_MATRIX_4X4_F D2D1_MATRIX_4X4_F;
typedef D3DCOLORVALUE D2D1_COLOR_F;

enum D2D1_FACTORY_TYPE {
  D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
  D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

enum D2D1_DEBUG_LEVEL {
  D2D1_DEBUG_LEVEL_NONE = 0,
  D2D1_DEBUG_LEVEL_ERROR = 1,
  D2D1_DEBUG_LEVEL_WARNING = 2,
  D2D1_DEBUG_LEVEL_INFORMATION = 3,
};

struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
};

enum D2D1_DEVICE_CONTEXT_OPTIONS {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1,
};

enum D2D1_ALPHA_MODE {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3,
};

struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};

enum D2D1_BITMAP_OPTIONS {
  D2D1_BITMAP_OPTIONS_NONE = 0x0,
  D2D1_BITMAP_OPTIONS_TARGET = 0x1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 0x2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 0x4,
  D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 0x8,
};
inline constexpr D2D1_BITMAP_OPTIONS operator|(D2D1_BITMAP_OPTIONS a, D2D1_BITMAP_OPTIONS b) {
  return D2D1_BITMAP_OPTIONS(UINT(a) | UINT(b));
}
inline constexpr D2D1_BITMAP_OPTIONS operator&(D2D1_BITMAP_OPTIONS a, D2D1_BITMAP_OPTIONS b) {
  return D2D1_BITMAP_OPTIONS(UINT(a) & UINT(b));
}

struct ID2D1ColorContext;

struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;
};

struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
};

enum D2D1_ANTIALIAS_MODE {
  D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
  D2D1_ANTIALIAS_MODE_ALIASED = 1,
};

enum D2D1_CAP_STYLE {
  D2D1_CAP_STYLE_FLAT = 0,
  D2D1_CAP_STYLE_SQUARE = 1,
  D2D1_CAP_STYLE_ROUND = 2,
  D2D1_CAP_STYLE_TRIANGLE = 3,
};

enum D2D1_LINE_JOIN {
  D2D1_LINE_JOIN_MITER = 0,
  D2D1_LINE_JOIN_BEVEL = 1,
  D2D1_LINE_JOIN_ROUND = 2,
  D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};

enum D2D1_DASH_STYLE {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  D2D1_DASH_STYLE_CUSTOM = 5,
};

enum D2D1_INTERPOLATION_MODE {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};

enum D2D1_PRINT_FONT_SUBSET_MODE {
  D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT = 0,
  D2D1_PRINT_FONT_SUBSET_MODE_EACHPAGE = 1,
  D2D1_PRINT_FONT_SUBSET_MODE_NONE = 2,
};

enum D2D1_COLOR_SPACE {
  D2D1_COLOR_SPACE_CUSTOM = 0,
  D2D1_COLOR_SPACE_SRGB = 1,
  D2D1_COLOR_SPACE_SCRGB = 2,
};

struct D2D1_PRINT_CONTROL_PROPERTIES {
  D2D1_PRINT_FONT_SUBSET_MODE fontSubset;
  FLOAT rasterDPI;
  D2D1_COLOR_SPACE colorSpace;
};

#define D2DERR_WRONG_STATE QP_HR(0x88990001)
#define D2DERR_NOT_INITIALIZED QP_HR(0x88990002)
#define D2DERR_UNSUPPORTED_OPERATION QP_HR(0x88990003)
#define D2DERR_INTERNAL_ERROR QP_HR(0x88990008)
#define D2DERR_INVALID_CALL QP_HR(0x8899000A)
#define D2DERR_MAX_TEXTURE_SIZE_EXCEEDED QP_HR(0x8899000F)
#define D2DERR_BAD_NUMBER QP_HR(0x88990011)
#define D2DERR_WRONG_FACTORY QP_HR(0x88990012)
#define D2DERR_POP_CALL_DID_NOT_MATCH_PUSH QP_HR(0x88990014)
#define D2DERR_WRONG_RESOURCE_DOMAIN QP_HR(0x88990015)
#define D2DERR_PUSH_POP_UNBALANCED QP_HR(0x88990016)
#define D2DERR_EXCEEDS_MAX_BITMAP_SIZE QP_HR(0x8899001D)
#define D2DERR_BITMAP_CANNOT_DRAW QP_HR(0x88990021)
#define D2DERR_INVALID_TARGET QP_HR(0x88990024)
#define D2DERR_BITMAP_BOUND_AS_TARGET QP_HR(0x88990025)
#define D2DERR_PRINT_JOB_CLOSED QP_HR(0x8899002B)
#define D2DERR_PRINT_FORMAT_NOT_SUPPORTED QP_HR(0x8899002C)

struct ID2D1Factory;
struct ID2D1Device;
struct ID2D1DeviceContext;

struct ID2D1Resource : IUnknown {
  QP_IID(0x2CD90691, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
  // Gives the factory with a reference added.
  virtual void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const = 0;

 protected:
  ~ID2D1Resource() = default;
};

// Something that can be a drawing target or be drawn: bitmaps and command lists.
struct ID2D1Image : ID2D1Resource {
  QP_IID(0x65019F75, 0x8DA2, 0x497C, 0xB3, 0x2C, 0xDF, 0xA3, 0x4E, 0x48, 0xED, 0xE6)
 protected:
  ~ID2D1Image() = default;
};

struct ID2D1Bitmap : ID2D1Image {
  QP_IID(0xA2296057, 0xEA42, 0x4099, 0x98, 0x3B, 0x53, 0x9F, 0xB6, 0x50, 0x54, 0x26)
  // Size in DIPs (pixels × 96 / dpi).
  virtual D2D1_SIZE_F STDMETHODCALLTYPE GetSize() const = 0;
  virtual D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() const = 0;
  virtual D2D1_PIXEL_FORMAT STDMETHODCALLTYPE GetPixelFormat() const = 0;
  virtual void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const = 0;

 protected:
  ~ID2D1Bitmap() = default;
};

struct ID2D1Bitmap1 : ID2D1Bitmap {
  QP_IID(0xA898A84C, 0x3873, 0x4588, 0xB0, 0x8B, 0xEB, 0xBF, 0x97, 0x8D, 0xF0, 0x41)
  virtual D2D1_BITMAP_OPTIONS STDMETHODCALLTYPE GetOptions() const = 0;
  // The DXGI surface under the bitmap, when it was made from one.
  virtual HRESULT STDMETHODCALLTYPE GetSurface(IDXGISurface** dxgiSurface) const = 0;

 protected:
  ~ID2D1Bitmap1() = default;
};

// Records drawing while it is a context's target; after Close it can be drawn or
// printed, and it can no longer be a target.
struct ID2D1CommandList : ID2D1Image {
  QP_IID(0xB4F34A19, 0x2383, 0x4D76, 0x94, 0xF6, 0xEC, 0x34, 0x36, 0x57, 0xC3, 0xDC)
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;

 protected:
  ~ID2D1CommandList() = default;
};

struct ID2D1Brush : ID2D1Resource {
  QP_IID(0x2CD906A8, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
  virtual void STDMETHODCALLTYPE SetOpacity(FLOAT opacity) = 0;
  virtual FLOAT STDMETHODCALLTYPE GetOpacity() const = 0;

 protected:
  ~ID2D1Brush() = default;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  QP_IID(0x2CD906A9, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
  virtual void STDMETHODCALLTYPE SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F STDMETHODCALLTYPE GetColor() const = 0;

  void SetColor(const D2D1_COLOR_F& color) { SetColor(&color); }

 protected:
  ~ID2D1SolidColorBrush() = default;
};

// Stroke styles exist for the argument lists (the stand-in makes none); null means a
// plain solid stroke.
struct ID2D1StrokeStyle : ID2D1Resource {
  QP_IID(0x2CD9069D, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetStartCap() const = 0;
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetEndCap() const = 0;
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetDashCap() const = 0;
  virtual FLOAT STDMETHODCALLTYPE GetMiterLimit() const = 0;
  virtual D2D1_LINE_JOIN STDMETHODCALLTYPE GetLineJoin() const = 0;
  virtual FLOAT STDMETHODCALLTYPE GetDashOffset() const = 0;
  virtual D2D1_DASH_STYLE STDMETHODCALLTYPE GetDashStyle() const = 0;
  virtual UINT32 STDMETHODCALLTYPE GetDashesCount() const = 0;
  virtual void STDMETHODCALLTYPE GetDashes(FLOAT* dashes, UINT dashesCount) const = 0;

 protected:
  ~ID2D1StrokeStyle() = default;
};

struct ID2D1RenderTarget : ID2D1Resource {
  QP_IID(0x2CD90694, 0x12E2, 0x11DC, 0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9)
  // brushProperties may be null (opacity 1, identity transform).
  virtual HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                          const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                          ID2D1SolidColorBrush** solidColorBrush) = 0;
  virtual void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                                               ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) const = 0;
  virtual void STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* clipRect,
                                                     D2D1_ANTIALIAS_MODE antialiasMode) = 0;
  virtual void STDMETHODCALLTYPE PopAxisAlignedClip() = 0;
  virtual void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;
  virtual void STDMETHODCALLTYPE BeginDraw() = 0;
  // Reports the first drawing error since BeginDraw (tags are set to 0).
  virtual HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
  virtual void STDMETHODCALLTYPE SetDpi(FLOAT dpiX, FLOAT dpiY) = 0;
  virtual void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const = 0;

  // The reference forms of the Windows headers.
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** solidColorBrush) {
    return CreateSolidColorBrush(&color, nullptr, solidColorBrush);
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES& brushProperties,
                                ID2D1SolidColorBrush** solidColorBrush) {
    return CreateSolidColorBrush(&color, &brushProperties, solidColorBrush);
  }
  void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                     ID2D1StrokeStyle* strokeStyle = nullptr) {
    DrawRectangle(&rect, brush, strokeWidth, strokeStyle);
  }
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
  void PushAxisAlignedClip(const D2D1_RECT_F& clipRect, D2D1_ANTIALIAS_MODE antialiasMode) {
    PushAxisAlignedClip(&clipRect, antialiasMode);
  }
  void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }

 protected:
  ~ID2D1RenderTarget() = default;
};

struct ID2D1DeviceContext : ID2D1RenderTarget {
  QP_IID(0xE8F7FE7A, 0x191C, 0x466D, 0xAD, 0x95, 0x97, 0x56, 0x78, 0xBD, 0xA9, 0x98)
  // A bitmap holding a copy of the source's pixels. bitmapProperties may be null
  // (32bppPBGRA source, 96 dpi, no options).
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                                              const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                              ID2D1Bitmap1** bitmap) = 0;
  // A bitmap over the surface's own pixels. bitmapProperties may be null (the
  // surface's format, premultiplied, 96 dpi, TARGET | CANNOT_DRAW).
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                                const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                                ID2D1Bitmap1** bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCommandList(ID2D1CommandList** commandList) = 0;
  // A bitmap made with TARGET, an open command list, or null.
  virtual void STDMETHODCALLTYPE SetTarget(ID2D1Image* image) = 0;
  virtual void STDMETHODCALLTYPE GetTarget(ID2D1Image** image) const = 0;
  // destinationRectangle null: the bitmap's size at the origin; sourceRectangle null:
  // the whole bitmap. perspectiveTransform must be null here.
  virtual void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle,
                                            FLOAT opacity, D2D1_INTERPOLATION_MODE interpolationMode,
                                            const D2D1_RECT_F* sourceRectangle = nullptr,
                                            const D2D1_MATRIX_4X4_F* perspectiveTransform = nullptr) = 0;

  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource, const D2D1_BITMAP_PROPERTIES1& bitmapProperties,
                                    ID2D1Bitmap1** bitmap) {
    return CreateBitmapFromWicBitmap(wicBitmapSource, &bitmapProperties, bitmap);
  }
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource, ID2D1Bitmap1** bitmap) {
    return CreateBitmapFromWicBitmap(wicBitmapSource, nullptr, bitmap);
  }
  HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1& bitmapProperties,
                                      ID2D1Bitmap1** bitmap) {
    return CreateBitmapFromDxgiSurface(surface, &bitmapProperties, bitmap);
  }
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& destinationRectangle, FLOAT opacity,
                  D2D1_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle = nullptr,
                  const D2D1_MATRIX_4X4_F* perspectiveTransform = nullptr) {
    DrawBitmap(bitmap, &destinationRectangle, opacity, interpolationMode, sourceRectangle, perspectiveTransform);
  }

 protected:
  ~ID2D1DeviceContext() = default;
};

// Turns command lists into a print job written to a document package target.
struct ID2D1PrintControl : IUnknown {
  QP_IID(0x2C1D867D, 0xC290, 0x41C8, 0xAE, 0x7E, 0x34, 0xA9, 0x87, 0x02, 0xE9, 0xA5)
  // pageSize in DIPs. pagePrintTicketStream and the tags may be null.
  virtual HRESULT STDMETHODCALLTYPE AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize,
                                            IStream* pagePrintTicketStream, D2D1_TAG* tag1 = nullptr,
                                            D2D1_TAG* tag2 = nullptr) = 0;
  // Finishes the job and hands it to the package target.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;

 protected:
  ~ID2D1PrintControl() = default;
};

struct ID2D1Device : ID2D1Resource {
  QP_IID(0x47DD575D, 0xAC05, 0x4CDD, 0x80, 0x49, 0x9B, 0x02, 0xCD, 0x16, 0xF4, 0x4C)
  virtual HRESULT STDMETHODCALLTYPE CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options,
                                                        ID2D1DeviceContext** deviceContext) = 0;
  // printControlProperties may be null (default font subset, 150 dpi, sRGB).
  virtual HRESULT STDMETHODCALLTYPE CreatePrintControl(IWICImagingFactory* wicFactory,
                                                       IPrintDocumentPackageTarget* documentTarget,
                                                       const D2D1_PRINT_CONTROL_PROPERTIES* printControlProperties,
                                                       ID2D1PrintControl** printControl) = 0;

  HRESULT CreatePrintControl(IWICImagingFactory* wicFactory, IPrintDocumentPackageTarget* documentTarget,
                             const D2D1_PRINT_CONTROL_PROPERTIES& printControlProperties,
                             ID2D1PrintControl** printControl) {
    return CreatePrintControl(wicFactory, documentTarget, &printControlProperties, printControl);
  }

 protected:
  ~ID2D1Device() = default;
};

struct ID2D1Factory : IUnknown {
  QP_IID(0x06152247, 0x6F50, 0x465A, 0x92, 0x45, 0x11, 0x8B, 0xFD, 0x3B, 0x60, 0x07)
 protected:
  ~ID2D1Factory() = default;
};

struct ID2D1Factory1 : ID2D1Factory {
  QP_IID(0xBB12D362, 0xDAEE, 0x4B9A, 0xAA, 0x1D, 0x14, 0xBA, 0x40, 0x1C, 0xFA, 0x1F)
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** d2dDevice) = 0;

 protected:
  ~ID2D1Factory1() = default;
};

extern "C" {
// factoryOptions may be null.
HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                 const D2D1_FACTORY_OPTIONS* factoryOptions, void** factory);
}

inline HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid, void** factory) {
  return D2D1CreateFactory(factoryType, riid, nullptr, factory);
}

template <class Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, Factory** factory) {
  return D2D1CreateFactory(factoryType, __uuidof(Factory), reinterpret_cast<void**>(factory));
}

namespace D2D1 {

inline D2D1_RECT_F RectF(FLOAT left = 0.f, FLOAT top = 0.f, FLOAT right = 0.f, FLOAT bottom = 0.f) {
  return D2D1_RECT_F{left, top, right, bottom};
}
inline D2D1_SIZE_F SizeF(FLOAT width = 0.f, FLOAT height = 0.f) { return D2D1_SIZE_F{width, height}; }
inline D2D1_SIZE_U SizeU(UINT32 width = 0, UINT32 height = 0) { return D2D1_SIZE_U{width, height}; }
inline D2D1_POINT_2F Point2F(FLOAT x = 0.f, FLOAT y = 0.f) { return D2D1_POINT_2F{x, y}; }

inline D2D1_PIXEL_FORMAT PixelFormat(DXGI_FORMAT dxgiFormat = DXGI_FORMAT_UNKNOWN,
                                     D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN) {
  return D2D1_PIXEL_FORMAT{dxgiFormat, alphaMode};
}

inline D2D1_BITMAP_PROPERTIES1 BitmapProperties1(D2D1_BITMAP_OPTIONS bitmapOptions = D2D1_BITMAP_OPTIONS_NONE,
                                                 const D2D1_PIXEL_FORMAT pixelFormat = PixelFormat(),
                                                 FLOAT dpiX = 96.0f, FLOAT dpiY = 96.0f,
                                                 ID2D1ColorContext* colorContext = nullptr) {
  return D2D1_BITMAP_PROPERTIES1{pixelFormat, dpiX, dpiY, bitmapOptions, colorContext};
}

class ColorF : public D2D1_COLOR_F {
 public:
  enum Enum : UINT32 {
    Black = 0x000000,
    White = 0xFFFFFF,
    Red = 0xFF0000,
    Green = 0x008000,
    Blue = 0x0000FF,
  };
  ColorF(UINT32 rgb, FLOAT alpha = 1.0f) {
    r = FLOAT((rgb >> 16) & 0xFF) / 255.f;
    g = FLOAT((rgb >> 8) & 0xFF) / 255.f;
    b = FLOAT(rgb & 0xFF) / 255.f;
    a = alpha;
  }
  ColorF(Enum knownColor, FLOAT alpha = 1.0f) : ColorF(UINT32(knownColor), alpha) {}
  ColorF(FLOAT red, FLOAT green, FLOAT blue, FLOAT alpha = 1.0f) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
};

class Matrix3x2F : public D2D1_MATRIX_3X2_F {
 public:
  Matrix3x2F() = default;
  Matrix3x2F(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, FLOAT m31, FLOAT m32) {
    _11 = m11;
    _12 = m12;
    _21 = m21;
    _22 = m22;
    _31 = m31;
    _32 = m32;
  }
  static Matrix3x2F Identity() { return Matrix3x2F(1.f, 0.f, 0.f, 1.f, 0.f, 0.f); }
  static Matrix3x2F Translation(FLOAT x, FLOAT y) { return Matrix3x2F(1.f, 0.f, 0.f, 1.f, x, y); }
  static Matrix3x2F Scale(FLOAT x, FLOAT y, D2D1_POINT_2F center = D2D1::Point2F()) {
    return Matrix3x2F(x, 0.f, 0.f, y, center.x - x * center.x, center.y - y * center.y);
  }
  bool IsIdentity() const {
    return _11 == 1.f && _12 == 0.f && _21 == 0.f && _22 == 1.f && _31 == 0.f && _32 == 0.f;
  }
};

}  // namespace D2D1

#endif  // _WIN32
