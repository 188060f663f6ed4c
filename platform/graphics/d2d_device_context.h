// Stand-in internal: the Direct2D device context. Drawing goes to a bitmap over a
// texture's pixels (through cairo, and through the cubic resampler for bitmaps) or into
// a command list's recorded calls. Errors of drawing calls are kept and reported by EndDraw.
#pragma once

#include <cairo.h>

#include <vector>

#include "platform/graphics/d2d_resources.h"

namespace qp::graphics {

class DeviceContext final : public RuntimeClass<ID2D1DeviceContext>, private FactoryResource {
 public:
  DeviceContext(ID2D1Factory* factory, ID2D1Device* device, FactoryLock lock);
  ~DeviceContext() override;

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }

  // ID2D1RenderTarget
  HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                  const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                  ID2D1SolidColorBrush** solidColorBrush) override;
  void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                                       ID2D1StrokeStyle* strokeStyle) override;
  void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
  void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) const override;
  void STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* clipRect, D2D1_ANTIALIAS_MODE antialiasMode) override;
  void STDMETHODCALLTYPE PopAxisAlignedClip() override;
  void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* clearColor) override;
  void STDMETHODCALLTYPE BeginDraw() override;
  HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  void STDMETHODCALLTYPE SetDpi(FLOAT dpiX, FLOAT dpiY) override;
  void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const override;

  // ID2D1DeviceContext
  HRESULT STDMETHODCALLTYPE CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                        const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                        ID2D1Bitmap1** bitmap) override;
  HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                                      const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                      ID2D1Bitmap1** bitmap) override;
  HRESULT STDMETHODCALLTYPE CreateCommandList(ID2D1CommandList** commandList) override;
  void STDMETHODCALLTYPE SetTarget(ID2D1Image* image) override;
  void STDMETHODCALLTYPE GetTarget(ID2D1Image** image) const override;
  void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, FLOAT opacity,
                                    D2D1_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle,
                                    const D2D1_MATRIX_4X4_F* perspectiveTransform) override;

 private:
  // A device-space rectangle (pixels of a bitmap target, DIPs of a command list).
  struct Box {
    double left, top, right, bottom;
  };

  void Fail(HRESULT hr);
  bool Drawable();
  void ReadyTarget(bool overwritten);
  cairo_matrix_t UserToDevice() const;
  Box ToDevice(const D2D1_RECT_F& rect) const;
  void OpenTarget();
  void CloseTarget();
  // Resamples a bitmap straight into the target texture's pixels.
  void DrawBitmapPixels(Bitmap* bitmap, const Box& source, const Box& destination, float opacity);
  void Record(RecordedDrawing drawing);
  void RecordBitmap(Bitmap* bitmap, const Box& source, const D2D1_RECT_F& destination, float opacity,
                    D2D1_INTERPOLATION_MODE mode);
  void DrawBitmapCairo(Bitmap* bitmap, const Box& source, const D2D1_RECT_F& destination, float opacity,
                       D2D1_INTERPOLATION_MODE mode);

  FactoryLock lock_;
  ComPtr<ID2D1Device> device_;
  ComPtr<ID2D1Image> target_;
  Bitmap* targetBitmap_ = nullptr;     // target_ as a bitmap, or null
  CommandList* targetList_ = nullptr;  // target_ as a command list, or null
  float dpiX_ = 96.0f;
  float dpiY_ = 96.0f;
  D2D1_MATRIX_3X2_F transform_{1, 0, 0, 1, 0, 0};
  bool drawing_ = false;
  HRESULT error_ = S_OK;         // the first error since BeginDraw
  HRESULT pendingError_ = S_OK;  // an error outside BeginDraw/EndDraw, reported by the next EndDraw
  cairo_t* cr_ = nullptr;
  std::vector<Box> clips_;  // pushed clips, each already intersected with the ones below
};

}  // namespace qp::graphics
