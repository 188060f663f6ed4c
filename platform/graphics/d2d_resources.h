// Stand-in internal: the Direct2D resources other than the context and the devices:
// bitmaps, command lists and solid brushes, and the factory lock they share.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>

#include "platform/com/runtime_class.h"
#include "platform/graphics/cubic_resampler.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/pixel_buffer.h"
#include "platform/graphics/texture2d.h"

namespace qp::graphics {

// A multi-threaded factory serialises every call on the objects made from it.
using FactoryLock = std::shared_ptr<std::recursive_mutex>;

// Gives the factory to GetFactory; every resource of a factory keeps it alive.
class FactoryResource {
 protected:
  explicit FactoryResource(ID2D1Factory* factory) : factory_(factory) {}
  void GiveFactory(ID2D1Factory** factory) const {
    if (!factory) return;
    *factory = factory_.Get();
    factory_->AddRef();
  }
  ComPtr<ID2D1Factory> factory_;
};

class Bitmap final : public RuntimeClass<ID2D1Bitmap1>, private FactoryResource {
 public:
  // Over a texture's own pixels.
  Bitmap(ID2D1Factory* factory, ComPtr<Texture2D> texture, D2D1_BITMAP_OPTIONS options, float dpiX, float dpiY);
  // Over decoded pixels, shared with the imaging bitmap they came from.
  Bitmap(ID2D1Factory* factory, std::shared_ptr<const PixelBuffer> pixels, D2D1_BITMAP_OPTIONS options, float dpiX,
         float dpiY);
  ~Bitmap() override;

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }
  D2D1_SIZE_F STDMETHODCALLTYPE GetSize() const override;
  D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() const override;
  D2D1_PIXEL_FORMAT STDMETHODCALLTYPE GetPixelFormat() const override;
  void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const override;
  D2D1_BITMAP_OPTIONS STDMETHODCALLTYPE GetOptions() const override { return options_; }
  HRESULT STDMETHODCALLTYPE GetSurface(IDXGISurface** dxgiSurface) const override;

  // False when cairo could not wrap the pixels (out of memory).
  bool Valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // The pixels as a cairo ARGB32 image (the texture's own surface for texture bitmaps).
  cairo_surface_t* Surface() const { return surface_; }
  Texture2D* Texture() const { return texture_.Get(); }
  float DpiX() const { return dpiX_; }
  float DpiY() const { return dpiY_; }

 private:
  ComPtr<Texture2D> texture_;
  cairo_surface_t* surface_;
  D2D1_BITMAP_OPTIONS options_;
  float dpiX_;
  float dpiY_;
};

// Drawing recorded in DIPs on a cairo recording surface.
class CommandList final : public RuntimeClass<ID2D1CommandList>, private FactoryResource {
 public:
  CommandList(ID2D1Factory* factory, FactoryLock lock);
  ~CommandList() override;

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }
  HRESULT STDMETHODCALLTYPE Close() override;

  cairo_surface_t* Recording() const { return recording_; }
  bool Closed() const { return closed_; }
  // Set by a context while it draws into the list; Close then fails.
  void SetDrawing(bool drawing) { drawing_ = drawing; }

 private:
  FactoryLock lock_;
  cairo_surface_t* recording_;
  bool closed_ = false;
  bool drawing_ = false;
};

class SolidColorBrush final : public RuntimeClass<ID2D1SolidColorBrush>, private FactoryResource {
 public:
  SolidColorBrush(ID2D1Factory* factory, const D2D1_COLOR_F& color, float opacity)
      : FactoryResource(factory), color_(color), opacity_(opacity) {}

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }
  void STDMETHODCALLTYPE SetOpacity(FLOAT opacity) override { opacity_ = opacity; }
  FLOAT STDMETHODCALLTYPE GetOpacity() const override { return opacity_; }
  void STDMETHODCALLTYPE SetColor(const D2D1_COLOR_F* color) override {
    if (color) color_ = *color;
  }
  D2D1_COLOR_F STDMETHODCALLTYPE GetColor() const override { return color_; }

 private:
  D2D1_COLOR_F color_;
  float opacity_;
};

}  // namespace qp::graphics
