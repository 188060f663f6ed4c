#include "platform/graphics/d2d_resources.h"

#include <new>

#include "platform/com/fault.h"
#include "platform/graphics/texture_memory.h"

namespace qp::graphics {
namespace {

const cairo_user_data_key_t kPixelsKey{};

// Wraps shared pixels in a cairo image that keeps them alive as long as cairo (a
// pattern) holds the image.
cairo_surface_t* WrapPixels(const std::shared_ptr<const PixelBuffer>& pixels) {
  // cairo reads source images only; the pixels are never written through this surface.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels->data.get()),
                                                                 CAIRO_FORMAT_ARGB32, int(pixels->width),
                                                                 int(pixels->height), int(pixels->stride));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  auto* keep = new std::shared_ptr<const PixelBuffer>(pixels);
  if (cairo_surface_set_user_data(surface, &kPixelsKey, keep,
                                  [](void* p) { delete static_cast<std::shared_ptr<const PixelBuffer>*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete keep;
    cairo_surface_destroy(surface);
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);  // an error surface
  }
  return surface;
}

}  // namespace

Bitmap::Bitmap(ID2D1Factory* factory, ComPtr<Texture2D> texture, D2D1_BITMAP_OPTIONS options, float dpiX, float dpiY)
    : FactoryResource(factory),
      texture_(std::move(texture)),
      surface_(cairo_surface_reference(texture_->PixelsAsIs())),
      options_(options),
      dpiX_(dpiX),
      dpiY_(dpiY) {}

Bitmap::Bitmap(ID2D1Factory* factory, std::shared_ptr<ImagePixels> pixels, D2D1_BITMAP_OPTIONS options, float dpiX,
               float dpiY)
    : FactoryResource(factory), pixels_(std::move(pixels)), options_(options), dpiX_(dpiX), dpiY_(dpiY) {}

Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_surface_t* Bitmap::Surface(HRESULT& error) {
  cairo_surface_t* surface = SurfaceAsIs(error);
  if (surface && texture_) ReadyTexturePixels(surface);
  return surface;
}

cairo_surface_t* Bitmap::SurfaceAsIs(HRESULT& error) {
  error = S_OK;
  if (!surface_) {
    std::shared_ptr<const PixelBuffer> pixels;
    if (FAILED(error = pixels_->Get(pixels))) return nullptr;
    surface_ = WrapPixels(pixels);
  }
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    error = E_OUTOFMEMORY;
    return nullptr;
  }
  return surface_;
}

D2D1_SIZE_U Bitmap::GetPixelSize() const {
  if (pixels_) return {pixels_->Width(), pixels_->Height()};
  if (!Valid()) return {0, 0};
  return {UINT32(cairo_image_surface_get_width(surface_)), UINT32(cairo_image_surface_get_height(surface_))};
}

D2D1_SIZE_F Bitmap::GetSize() const {
  D2D1_SIZE_U pixels = GetPixelSize();
  return {pixels.width * 96.0f / dpiX_, pixels.height * 96.0f / dpiY_};
}

D2D1_PIXEL_FORMAT Bitmap::GetPixelFormat() const { return {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}; }

void Bitmap::GetDpi(FLOAT* dpiX, FLOAT* dpiY) const {
  if (dpiX) *dpiX = dpiX_;
  if (dpiY) *dpiY = dpiY_;
}

HRESULT Bitmap::GetSurface(IDXGISurface** dxgiSurface) const {
  if (!dxgiSurface) return E_POINTER;
  *dxgiSurface = nullptr;
  if (!texture_) return D2DERR_INVALID_CALL;  // not made from a surface
  return texture_->QueryInterface(__uuidof(IDXGISurface), reinterpret_cast<void**>(dxgiSurface));
}

CommandList::CommandList(ID2D1Factory* factory, FactoryLock lock) : FactoryResource(factory), lock_(std::move(lock)) {}

CommandList::~CommandList() = default;

bool CommandList::Record(RecordedDrawing drawing) {
  try {
    drawings_.push_back(std::move(drawing));
    return true;
  } catch (const std::bad_alloc&) {
    recordFailed_ = true;
    return false;
  }
}

HRESULT CommandList::Close() {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1CommandList::Close"); FAILED(hr)) return hr;
  if (closed_ || drawing_) return D2DERR_WRONG_STATE;
  closed_ = true;
  return recordFailed_ ? E_OUTOFMEMORY : S_OK;
}

}  // namespace qp::graphics
