// Stand-in internal: the Direct2D resources other than the context and the devices:
// bitmaps, command lists and solid brushes, and the factory lock they share.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/graphics/cubic_resampler.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/image_pixels.h"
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
  // Over an image's pixels, shared with the imaging bitmap they came from and decoded
  // only when something draws them into pixels.
  Bitmap(ID2D1Factory* factory, std::shared_ptr<ImagePixels> pixels, D2D1_BITMAP_OPTIONS options, float dpiX,
         float dpiY);
  ~Bitmap() override;

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }
  D2D1_SIZE_F STDMETHODCALLTYPE GetSize() const override;
  D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() const override;
  D2D1_PIXEL_FORMAT STDMETHODCALLTYPE GetPixelFormat() const override;
  void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const override;
  D2D1_BITMAP_OPTIONS STDMETHODCALLTYPE GetOptions() const override { return options_; }
  HRESULT STDMETHODCALLTYPE GetSurface(IDXGISurface** dxgiSurface) const override;

  // False when cairo could not wrap a texture's pixels (out of memory).
  bool Valid() const { return !surface_ || cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // The pixels as a cairo ARGB32 premultiplied image (the texture's own surface for
  // texture bitmaps), decoded first if need be; null with the error when that fails.
  cairo_surface_t* Surface(HRESULT& error);
  // The same without readying a texture's pixels (ReadyTexturePixels), for a device
  // context that readies them before each drawing.
  cairo_surface_t* SurfaceAsIs(HRESULT& error);
  Texture2D* Texture() const { return texture_.Get(); }
  // The image behind a bitmap that is not over a texture.
  const std::shared_ptr<ImagePixels>& Pixels() const { return pixels_; }
  float DpiX() const { return dpiX_; }
  float DpiY() const { return dpiY_; }

 private:
  ComPtr<Texture2D> texture_;
  std::shared_ptr<ImagePixels> pixels_;
  cairo_surface_t* surface_ = nullptr;
  D2D1_BITMAP_OPTIONS options_;
  float dpiX_;
  float dpiY_;
};

// One drawing call as a command list keeps it.
struct RecordedDrawing {
  enum class Kind { Clear, Stroke, PushClip, PopClip, Image };
  explicit RecordedDrawing(Kind k, const cairo_matrix_t& matrix = {1, 0, 0, 1, 0, 0}) : kind(k), toList(matrix) {}

  Kind kind;
  cairo_matrix_t toList;                    // Stroke, Image: the call's user space to the list's DIPs
  D2D1_COLOR_F color{};                     // Clear, Stroke: the colour, the brush's opacity in its alpha
  D2D1_RECT_F rect{};                       // Stroke: the rectangle; Image: the destination (user space)
  double box[4] = {};                       // PushClip: left, top, right, bottom in DIPs; Image: the source in pixels
  float strokeWidth = 0;
  float opacity = 1;     // Image
  bool smooth = true;    // Image: interpolated (not nearest neighbour)
  std::shared_ptr<ImagePixels> image;

  // Whether an image drawing takes in the whole of its image.
  bool WholeImage() const {
    return box[0] <= 0 && box[1] <= 0 && box[2] >= image->Width() && box[3] >= image->Height();
  }
};

// Drawing recorded in DIPs, as a list of calls that refer to their images without
// needing their pixels, so that a print control can write an image as it was stored.
class CommandList final : public RuntimeClass<ID2D1CommandList>, private FactoryResource {
 public:
  CommandList(ID2D1Factory* factory, FactoryLock lock);
  ~CommandList() override;

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }
  HRESULT STDMETHODCALLTYPE Close() override;

  // Appends a drawing; false when memory runs out.
  bool Record(RecordedDrawing drawing);
  const std::vector<RecordedDrawing>& Drawings() const { return drawings_; }
  bool Closed() const { return closed_; }
  // Set by a context while it draws into the list; Close then fails.
  void SetDrawing(bool drawing) { drawing_ = drawing; }

 private:
  FactoryLock lock_;
  std::vector<RecordedDrawing> drawings_;
  bool recordFailed_ = false;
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
